// VMware virtual disks (VMDK), read through libvmdk as the disk they
// hold: sparse, stream-optimized (compressed) and flat extents, in one
// file or a descriptor with its extent files, unallocated grains as zeros,
// and a child disk on its parent.
#pragma once

#include <memory>
#include <string>

#include "base/files.h"

// Opens the disk at path (a sparse extent or a descriptor file) with its
// extent files and chain of parents. A missing extent file or parent and
// whatever libvmdk cannot open are refused with a one-line reason.
std::unique_ptr<inputFile> openVmdkImage(const std::string& path, Error* err);
