// Disk images in the Expert Witness format (E01 and its segments E02,
// E03, ...), read through libewf as the disk they hold: its media size,
// its bytes, the digests stored when it was acquired. A chunk whose
// checksum fails is a read error naming the chunk's sectors.
#pragma once

#include <memory>
#include <string>

#include "base/files.h"

// Opens the image that the segment file at path belongs to, with all its
// segment files. Logical evidence (L01) and whatever libewf cannot open
// as a disk are refused with a one-line reason.
std::unique_ptr<inputFile> openEwfImage(const std::string& path, Error* err);

// True when the file at path starts as an EWF segment file does (disk or
// logical evidence, either version of the format).
bool isEwfFile(const std::string& path);
