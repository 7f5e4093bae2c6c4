// Advanced Forensic Format images (AFF, one file), read through afflib
// as the disk they hold: its image size, its pages unpacked, pages never
// written as zeros.
#pragma once

#include <memory>
#include <string>

#include "base/files.h"

// Opens the image at path. An encrypted image, one whose pages afflib
// cannot unpack, and whatever afflib cannot open as an AFF file are
// refused with a one-line reason.
std::unique_ptr<inputFile> openAffImage(const std::string& path, Error* err);
