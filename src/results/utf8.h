// UTF-8 text as the CSV files see it: one character at a time, an invalid
// byte standing for U+FFFD, and the Unicode White_Space test of the writer.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

constexpr char32_t kReplacementChar = 0xFFFD;

struct utf8Char {
  char32_t ch = 0;
  size_t size = 0;  // bytes taken from the input, at least 1
};

// Decodes the first character of a non-empty text. A byte that does not
// start a complete, well-formed sequence gives U+FFFD and takes one byte.
utf8Char decodeUtf8(std::string_view bytes);

// True when the text starts with enough bytes to decide what its first
// character is (a whole sequence, or one already known to be invalid).
bool utf8Decidable(std::string_view bytes);

void appendUtf8(std::string& out, char32_t ch);

// The Unicode White_Space property.
bool isWhiteSpace(char32_t ch);
