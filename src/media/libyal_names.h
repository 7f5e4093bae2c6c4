// The calls of libvmdk, libvhdi and libqcow that take file names. They
// take them as the system does: narrow on POSIX, wide (UTF-16) on
// Windows, where a narrow name would pass through the ANSI code page.
// Names are UTF-8 here; the return values and errors are the libraries'.
#pragma once

#include <libqcow.h>
#include <libvhdi.h>
#include <libvmdk.h>

#include <string>

// Each opens the file at path for reading.
int vmdkOpen(libvmdk_handle_t* handle, const std::string& path, libvmdk_error_t** error);
int vhdiOpen(libvhdi_file_t* file, const std::string& path, libvhdi_error_t** error);
int qcowOpen(libqcow_file_t* file, const std::string& path, libqcow_error_t** error);
