// Opening an EWF image for writing: libewf takes the base of the segment
// files' names as the system does, narrow on POSIX, wide on Windows.
#pragma once

#include <libewf.h>

#include <string>

// Opens handle to write segment files named basename.E01, basename.E02, ...
int ewfCreate(libewf_handle_t* handle, const std::string& basename, libewf_error_t** error);
