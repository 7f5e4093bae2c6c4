/*
 * Builds the text of a log record and of some values that go into one. formatRecord passes each
 * value through escapeValue, which decodes it character by character and replaces what could break
 * a line or be mistaken for an escape. Keys are written as they come, so they must hold no line
 * break themselves. The functions for time, command line and percentage share no state with it and
 * can be called in any order.
 */
#include "results/run_record.h"

#include <cstdio>

#include "results/utf8.h"

namespace {

std::string hexEscape(const char* form, unsigned value) {
  char buf[16];
  std::snprintf(buf, sizeof buf, form, value);
  return buf;
}

// Besides the C0 controls: DEL, the C1 controls and the two Unicode line
// separators, which some line splitters (Python's splitlines) break at.
bool breaksLines(char32_t ch) {
  return ch == 0x7F || (ch >= 0x80 && ch <= 0x9F) || ch == 0x2028 || ch == 0x2029;
}

std::string escapeChar(char32_t ch) {
  switch (ch) {
    case '\\': return "\\\\";
    case '\n': return "\\n";
    case '\r': return "\\r";
    case '\t': return "\\t";
  }
  if (ch < 0x20 || ch == 0x7F) return hexEscape("\\x%02X", static_cast<unsigned>(ch));
  return hexEscape("\\u%04X", static_cast<unsigned>(ch));
}

bool needsQuotes(const std::string& word) {
  return word.empty() || word.find_first_of(" \t\"\\") != std::string::npos;
}

std::string quoteWord(const std::string& word) {
  if (!needsQuotes(word)) return word;
  std::string quoted = "\"";
  for (char c : word) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

}  // namespace

std::string formatRecord(const std::vector<recordField>& fields) {
  std::string text = std::string(kRecordFirstLine) + "\n";
  for (const recordField& field : fields) text += field.key + ": " + escapeValue(field.value) + "\n";
  return text + std::string(kRecordLastLine) + "\n";
}

std::string escapeValue(std::string_view value) {
  std::string out;
  while (!value.empty()) {
    utf8Char c = decodeUtf8(value);
    std::string_view bytes = value.substr(0, c.size);
    value.remove_prefix(c.size);
    // A genuine U+FFFD in the value decodes to the same character but with size 3, and is kept;
    // only size 1 means an invalid byte.
    if (c.ch == kReplacementChar && c.size == 1) {
      out += hexEscape("\\x%02X", static_cast<uint8_t>(bytes[0]));
    } else if (c.ch < 0x20 || c.ch == '\\' || breaksLines(c.ch)) {
      out += escapeChar(c.ch);
    } else {
      out += bytes;
    }
  }
  return out;
}

std::string isoUtc(std::chrono::system_clock::time_point t) {
  using namespace std::chrono;
  // Rounding down, not toward zero, keeps the time of day non-negative for moments before 1970.
  sys_days day = floor<days>(t);
  year_month_day date(day);
  hh_mm_ss<milliseconds> time(floor<milliseconds>(t - day));
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()),
                static_cast<int>(time.subseconds().count()));
  return buf;
}

std::string quoteCommandLine(const std::vector<std::string>& words) {
  std::string line;
  for (size_t i = 0; i < words.size(); i++) {
    if (i > 0) line += ' ';
    line += quoteWord(words[i]);
  }
  return line;
}

std::string percentOf(int64_t part, int64_t whole) {
  // Also keeps the division below from dividing by zero.
  if (whole <= 0) return "0.00%";
  // In hundredths of a percent, without overflow for any size.
  int64_t h = static_cast<int64_t>(static_cast<__int128>(part) * 10000 / whole);
  // 1 of 99 gives h = 101: "1", then "01" with the padding zero, so "1.01%".
  return std::to_string(h / 100) + "." + (h % 100 < 10 ? "0" : "") + std::to_string(h % 100) + "%";
}
