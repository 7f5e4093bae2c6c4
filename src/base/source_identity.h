// What tells one file or device an image is read from from any other, and
// from itself after a change: recorded when calc starts so that a resumed
// run can prove it reads what the interrupted one read (resume.h).
//
// A file: the device and file number it has on its file system (a Windows
// volume serial number and file id), its size, its modification and change
// times to the nanosecond (a write sets both; setting the modification time
// back sets the change time). A block device, drive or volume: its size and
// what the hardware says it is (serial number or WWN, model); a Linux loop
// device also the identity of its backing file, and a partition its place
// on the disk. The facts are one line of text, compared as a whole.
#pragma once

#include <string>

#include "base/error.h"

namespace platform {

// The facts of the file or device at path now (a link is followed).
Error identityOf(const std::string& path, std::string* facts);

}  // namespace platform
