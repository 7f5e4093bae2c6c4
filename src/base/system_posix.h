// What the POSIX files of the platform layer share; included by them only.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>

#include "base/files.h"

namespace platform {

// "OP PATH: reason" with the system's text for code.
std::string osError(const char* op, const std::string& path, int code);

// True for a read failure of the medium itself (EIO; EBADMSG, a checksum
// that fails): the bytes at the offset reached cannot be read, while the
// file stays usable (readResult::unreadable).
bool mediaError(int code);

// Closes fd once; a second Close of the same file is an error, as with the
// system's own descriptors.
Error closeOnce(int& fd, const std::string& name);

fileStatus statusOf(const struct stat& st);

// A block device's length in bytes (the file status says 0); the error is
// the system's text alone.
Error blockDeviceLength(int fd, int64_t* bytes);

// The open files on a descriptor, which they own from now on
// (open_files_posix.cpp).
std::unique_ptr<inputFile> fileInput(int fd, const std::string& path);
std::unique_ptr<outputFile> fileOutput(int fd, const std::string& path);

// The block device open on fd (dev its number) as an input read past the
// page cache (devices_posix.cpp); fd is owned from now on.
std::unique_ptr<inputFile> openBlockDevice(int fd, const std::string& path, dev_t dev, Error* err);

}  // namespace platform
