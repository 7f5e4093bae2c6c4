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
// Whether f is to be read as raw bytes: true when it is no container, when
// assumeYes (--yes answers the question without asking it) or when the
// operator answers yes; false on no. The caller decides what no ends with.
bool rawBytesConfirmed(inputFile& f, bool assumeYes);
bool rawBytesConfirmed(inputFile& f, bool assumeYes, const lineReader& readLine, const textWriter& write);
bool hasForensicContainerFileExtensions(inputFile& f);
bool hasForensicContainerExtension(const std::string& name);
