// QEMU disk images (QCOW and QCOW2), read through libqcow as the disk
// they hold: its media size, unallocated clusters as zeros, compressed
// clusters unpacked, and a backing file (itself a QCOW image) beneath.
#pragma once

#include <memory>
#include <string>

#include "base/files.h"

// Opens the image at path with its chain of backing files. An encrypted
// image, a backing file that is missing or no QCOW image, and whatever
// libqcow cannot open are refused with a one-line reason.
std::unique_ptr<inputFile> openQcowImage(const std::string& path, Error* err);
