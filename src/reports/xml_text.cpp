/*
 * Takes the text apart one decoded character at a time and writes each as an entity, as escaped
 * bytes or unchanged.
 */
#include "reports/xml_text.h"

#include <cstdio>

#include "results/utf8.h"

namespace {

std::string hexByte(uint8_t byte) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "\\x%02X", byte);
  return buf;
}

bool xmlCanHold(char32_t ch) {
  return ch == '\t' || ch == '\n' || ch == '\r' || (ch >= 0x20 && ch != 0x7F && ch != 0xFFFE && ch != 0xFFFF);
}

const char* entity(char32_t ch) {
  switch (ch) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '"': return "&quot;";
    case '\'': return "&apos;";
  }
  return nullptr;
}

}  // namespace

std::string xmlText(std::string_view text) {
  std::string out;
  while (!text.empty()) {
    utf8Char c = decodeUtf8(text);
    std::string_view bytes = text.substr(0, c.size);
    text.remove_prefix(c.size);
    // The size tells a byte that failed to decode from a U+FFFD that is really in the text, which
    // takes three bytes in UTF-8 and is kept.
    bool invalid = c.ch == kReplacementChar && c.size == 1;
    if (invalid || !xmlCanHold(c.ch)) {
      for (char b : bytes) out += hexByte(static_cast<uint8_t>(b));
    } else if (const char* e = entity(c.ch)) {
      out += e;
    } else {
      out += bytes;
    }
  }
  return out;
}
