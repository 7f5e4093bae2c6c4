/*
 * Changes letter case by a fixed offset between the two ASCII ranges, joins lists, and formats
 * text in two passes, with both printf-style functions ending in formatStringV.
 */
#include "base/strings.h"

#include <cstdio>

namespace {

std::string mapLetters(const std::string& text, char from, char to) {
  std::string out = text;
  for (char& c : out) {
    // From 'A' to 'a', 'Q' becomes 81 - 65 + 97 = 113, 'q'. Bytes of multi-byte UTF-8 characters
    // lie outside the range and stay.
    if (c >= from && c <= from + ('z' - 'a')) c = static_cast<char>(c - from + to);
  }
  return out;
}

}  // namespace

std::string joinStrings(const std::vector<std::string>& items, const std::string& sep) {
  std::string joined;
  for (size_t i = 0; i < items.size(); i++) {
    if (i > 0) joined += sep;
    joined += items[i];
  }
  return joined;
}

std::string formatString(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string s = formatStringV(format, args);
  va_end(args);
  return s;
}

std::string formatStringV(const char* format, va_list args) {
  va_list copy;
  // Measuring uses up the va_list it is given, so it gets a copy and args stays fresh for the
  // writing pass.
  va_copy(copy, args);
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  // A formatting error and an empty result both give an empty string.
  if (n <= 0) return std::string();
  std::vector<char> buf(static_cast<size_t>(n) + 1);
  std::vsnprintf(buf.data(), buf.size(), format, args);
  return std::string(buf.data(), static_cast<size_t>(n));
}

std::string lowerCase(const std::string& text) { return mapLetters(text, 'A', 'a'); }

std::string upperCase(const std::string& text) { return mapLetters(text, 'a', 'A'); }
