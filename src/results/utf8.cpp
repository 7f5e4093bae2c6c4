/*
 * Decodes and encodes UTF-8 one character at a time. decodeUtf8 and utf8Decidable rest on the same
 * helpers, so they agree on where a sequence goes wrong. A caller that reads in chunks must ask
 * utf8Decidable first, because decodeUtf8 takes a sequence cut off by the end of its input for an
 * invalid byte.
 */
#include "results/utf8.h"

namespace {

// Bytes of the sequence that lead byte b starts; 0 for a byte that cannot
// start one (continuation bytes, C0, C1 and F5 to FF).
size_t sequenceLength(unsigned char b) {
  if (b < 0x80) return 1;
  if (b >= 0xC2 && b <= 0xDF) return 2;
  if (b >= 0xE0 && b <= 0xEF) return 3;
  if (b >= 0xF0 && b <= 0xF4) return 4;
  return 0;
}

// The second byte's range excludes overlong forms, surrogates and code
// points above U+10FFFF.
bool validSecond(unsigned char lead, unsigned char b) {
  unsigned char lo = 0x80, hi = 0xBF;
  if (lead == 0xE0) lo = 0xA0;
  if (lead == 0xED) hi = 0x9F;
  if (lead == 0xF0) lo = 0x90;
  if (lead == 0xF4) hi = 0x8F;
  return b >= lo && b <= hi;
}

bool validAt(std::string_view bytes, size_t i) {
  auto b = static_cast<unsigned char>(bytes[i]);
  if (i == 1) return validSecond(static_cast<unsigned char>(bytes[0]), b);
  return b >= 0x80 && b <= 0xBF;
}

// Number of leading bytes that agree with a well-formed sequence.
size_t validPrefix(std::string_view bytes, size_t n) {
  // The lead byte has already passed sequenceLength, so checking starts behind it.
  size_t i = 1;
  while (i < n && i < bytes.size() && validAt(bytes, i)) i++;
  return i;
}

}  // namespace

// bytes must not be empty. An invalid sequence uses up one byte only, so decoding resumes at the
// very next byte.
utf8Char decodeUtf8(std::string_view bytes) {
  auto lead = static_cast<unsigned char>(bytes[0]);
  size_t n = sequenceLength(lead);
  if (n == 1) return {lead, 1};
  if (n == 0 || validPrefix(bytes, n) < n) return {kReplacementChar, 1};
  static const unsigned char leadMask[] = {0, 0, 0x1F, 0x0F, 0x07};
  char32_t ch = lead & leadMask[n];
  // E2 82 AC: the lead leaves 2, then 2 << 6 | 0x02 = 0x82, then 0x82 << 6 | 0x2C = 0x20AC.
  for (size_t i = 1; i < n; i++) ch = (ch << 6) | (bytes[i] & 0x3F);
  return {ch, n};
}

bool utf8Decidable(std::string_view bytes) {
  if (bytes.empty()) return false;
  size_t n = sequenceLength(static_cast<unsigned char>(bytes[0]));
  if (n <= 1 || bytes.size() >= n) return true;
  // E2 82 may still be completed, so it is undecidable; in E2 41 the prefix stops at 1 of 2 bytes,
  // so it is already known to be invalid.
  return validPrefix(bytes, n) < bytes.size();
}

void appendUtf8(std::string& out, char32_t ch) {
  if (ch < 0x80) {
    out += static_cast<char>(ch);
  } else if (ch < 0x800) {
    // U+00E9 gives C0 | 3 = C3, then 80 | 29 = A9.
    out += static_cast<char>(0xC0 | (ch >> 6));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else if (ch < 0x10000) {
    out += static_cast<char>(0xE0 | (ch >> 12));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (ch >> 18));
    out += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  }
}

bool isWhiteSpace(char32_t ch) {
  switch (ch) {
    case 0x20: case 0x85: case 0xA0: case 0x1680:
    case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
  }
  return (ch >= 0x09 && ch <= 0x0D) || (ch >= 0x2000 && ch <= 0x200A);
}
