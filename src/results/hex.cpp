/*
 * Converts between bytes and hex text, high digit first in both directions, so decoding an encoded
 * text gives back the same bytes.
 */
#include "results/hex.h"

namespace {

int digitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string hexEncode(std::span<const uint8_t> bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (uint8_t b : bytes) {
    text += digits[b >> 4];
    text += digits[b & 0x0F];
  }
  return text;
}

std::optional<std::vector<uint8_t>> hexDecode(std::string_view text) {
  if (text.size() % 2 != 0) return std::nullopt;
  std::vector<uint8_t> bytes;
  bytes.reserve(text.size() / 2);
  for (size_t i = 0; i < text.size(); i += 2) {
    int hi = digitValue(text[i]), lo = digitValue(text[i + 1]);
    // One bad digit drops the whole result, so a caller never sees half a digest.
    if (hi < 0 || lo < 0) return std::nullopt;
    // "4f" gives hi 4 and lo 15: 64 | 15 = 79.
    bytes.push_back(static_cast<uint8_t>(hi << 4 | lo));
  }
  return bytes;
}
