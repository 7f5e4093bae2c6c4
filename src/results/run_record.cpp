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

// The letters that may follow a backslash in an escape.
bool escapeLetter(char c) { return c == '\\' || c == 'n' || c == 'r' || c == 't' || c == 'x' || c == 'u'; }

std::string escapeChar(char32_t ch) {
  switch (ch) {
    case '\n': return "\\n";
    case '\r': return "\\r";
    case '\t': return "\\t";
  }
  if (ch < 0x20 || ch == 0x7F) return hexEscape("\\x%02X", static_cast<unsigned>(ch));
  return hexEscape("\\u%04X", static_cast<unsigned>(ch));
}

bool needsQuotes(const std::string& word) { return word.empty() || word.find_first_of(" \t\"") != std::string::npos; }

// In double quotes, as Windows reads a command line: a run of backslashes
// is doubled only where it would otherwise escape what follows, before a
// quote and at the end, before the closing quote.
std::string quoteWord(const std::string& word) {
  if (!needsQuotes(word)) return word;
  std::string quoted = "\"";
  for (size_t i = 0; i < word.size();) {
    size_t run = word.find_first_not_of('\\', i) == std::string::npos ? word.size() - i : word.find_first_not_of('\\', i) - i;
    bool beforeQuote = i + run == word.size() || word[i + run] == '"';
    quoted.append(beforeQuote ? 2 * run : run, '\\');
    i += run;
    if (i == word.size()) break;
    if (word[i] == '"') quoted += '\\';
    quoted += word[i++];
  }
  return quoted + "\"";
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The value of the hex digits at text[at, at + count), or -1.
long hexAt(std::string_view text, size_t at, size_t count) {
  if (at + count > text.size()) return -1;
  long value = 0;
  for (size_t i = at; i < at + count; i++) {
    if (hexDigit(text[i]) < 0) return -1;
    value = value * 16 + hexDigit(text[i]);
  }
  return value;
}

}  // namespace

std::string formatRecord(const std::vector<recordField>& fields) {
  std::string text = std::string(kRecordFirstLine) + "\n";
  for (const recordField& field : fields) text += field.key + ": " + escapeValue(field.value) + "\n";
  return text + std::string(kRecordLastLine) + "\n";
}

namespace {

// A character that escapeValue writes as an escape: a control character,
// a line breaker, a byte that is no UTF-8.
bool writtenAsEscape(const utf8Char& c) { return (c.ch == kReplacementChar && c.size == 1) || c.ch < 0x20 || breaksLines(c.ch); }

// A backslash is doubled only where what follows would read as an escape:
// a letter of one, another backslash, or a character written as one.
bool backslashDoubled(std::string_view rest) {
  if (rest.empty()) return false;
  return escapeLetter(rest[0]) || writtenAsEscape(decodeUtf8(rest));
}

}  // namespace

std::string escapeValue(std::string_view value, backslashes rule) {
  std::string out;
  while (!value.empty()) {
    utf8Char c = decodeUtf8(value);
    std::string_view bytes = value.substr(0, c.size);
    value.remove_prefix(c.size);
    if (c.ch == kReplacementChar && c.size == 1) {
      out += hexEscape("\\x%02X", static_cast<uint8_t>(bytes[0]));
    } else if (c.ch == '\\') {
      out += rule == backslashes::doubled || backslashDoubled(value) ? "\\\\" : "\\";
    } else if (writtenAsEscape(c)) {
      out += escapeChar(c.ch);
    } else {
      out += bytes;
    }
  }
  return out;
}

std::string unescapeValue(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); i++) {
    char next = i + 1 < text.size() ? text[i + 1] : '\0';
    if (text[i] != '\\' || !escapeLetter(next)) {
      out += text[i];
      continue;
    }
    long hex = next == 'x' ? hexAt(text, i + 2, 2) : next == 'u' ? hexAt(text, i + 2, 4) : 0;
    if (hex < 0) {  // not an escape this writer makes: the backslash as it is
      out += text[i];
      continue;
    }
    switch (next) {
      case '\\': out += '\\'; i += 1; break;
      case 'n': out += '\n'; i += 1; break;
      case 'r': out += '\r'; i += 1; break;
      case 't': out += '\t'; i += 1; break;
      case 'x': out += static_cast<char>(hex); i += 3; break;
      default: appendUtf8(out, static_cast<char32_t>(hex)); i += 5; break;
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
