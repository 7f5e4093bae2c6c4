// Virtual hard disks of Virtual PC and Hyper-V (VHD and VHDX), read
// through libvhdi as the disk they hold: fixed, dynamic (unallocated
// blocks as zeros) and differencing disks on their parents.
#pragma once

#include <memory>
#include <string>

#include "base/files.h"

// Opens the image at path with its chain of parents. A parent that is
// missing or not of the child's format, and whatever libvhdi cannot open,
// are refused with a one-line reason; so is a differencing VHD (not VHDX):
// libvhdi takes each sector's bit of its sector bitmap with the bits of the
// byte above it, so a sector the child left to its parent could read from
// the child.
std::unique_ptr<inputFile> openVhdiImage(const std::string& path, Error* err);

