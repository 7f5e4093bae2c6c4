// The readers of virtual-disk and forensic containers other than EWF, one
// per library, chosen by the container's signature.
#pragma once

#include <memory>
#include <string>

#include "base/files.h"
#include "media/container_signature.h"

// Opens the disk inside the file at path, which carries the signature of
// format (not none), through its library; a format that no reader of this
// build reads is refused in one line.
std::unique_ptr<inputFile> openContainer(const std::string& path, containerFormat format, Error* err);
