// --media: the disk that a named input holds, read through the program's
// input interface as if it were the disk itself. A split raw image is read
// as its parts joined, an EWF image through its container's reader; a
// device or any other file is the disk it names, as without --media.
#pragma once

#include <memory>

#include "base/files.h"

// Takes the named input, opened as a file, and gives the disk it holds:
// another reader for split sets and container images, else the input
// itself.
// Naming a later part of a split set is refused (the set is named by its
// first part), as is anything that cannot be read as a disk.
std::unique_ptr<inputFile> openMedia(std::unique_ptr<inputFile> named, Error* err);
