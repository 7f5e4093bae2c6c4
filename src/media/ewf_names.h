// The libewf calls that take file names. libewf takes them as the system
// does: narrow on POSIX, wide (UTF-16) on Windows, where a narrow name would
// pass through the ANSI code page and a name it cannot represent would turn
// into a look-alike. Names are UTF-8 here, in and out; the return values
// and errors are libewf's.
#pragma once

#include <libewf.h>

#include <string>
#include <vector>

// The segment files of the image that path is one of, in order.
int ewfGlob(const std::string& path, std::vector<std::string>* segments, libewf_error_t** error);

// Opens handle on the segment files for reading.
int ewfOpen(libewf_handle_t* handle, const std::vector<std::string>& segments, libewf_error_t** error);

// 1 when the file at path starts as an EWF segment file does.
int ewfCheckSignature(const std::string& path);
