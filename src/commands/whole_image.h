// The line each command prints of a whole-image digest (--whole).
#pragma once

#include <string>

#include "engine/whole_digest.h"

// "Whole image md5: <hex>", or the one line that says why it is missing.
std::string wholeDigestLine(const wholeDigest& d);
