// Argument files: a word "@FILE" stands for the lines of FILE, one word per
// line, lines beginning with "#" skipped.
#pragma once

#include <string>
#include <vector>

#include "base/error.h"

namespace flags {

// Replaces every word that begins with "@" by the lines of the file it
// names. The error is the platform's text for the failed open or read.
Error expandArgFiles(std::vector<std::string>& words);

// Splits file content into words: one per line, "#" lines skipped; a line
// may end in LF or CR LF.
std::vector<std::string> argFileWords(const std::string& content);

}  // namespace flags
