// Forensic container images (E01, AFF, AD1 and the like) and virtual disks:
// recognised by their extension or their signature and hashed as raw bytes
// only after the operator agrees.
#pragma once

#include <string>

#include "base/files.h"
#include "cli/prompt.h"

// Asks before hashing a forensic container as raw bytes; "no" exits 0.
void checkForensicFileExtensions(inputFile& f);
// The same with the console replaced, for tests.
void checkForensicFileExtensions(inputFile& f, const lineReader& readLine,
                                 const textWriter& write);
bool hasForensicContainerFileExtensions(inputFile& f);
bool hasForensicContainerExtension(const std::string& name);
