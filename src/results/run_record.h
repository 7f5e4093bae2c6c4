// The text of one case log record: a first line, one "key: value" field per
// line, a last line. Values are escaped so that a record stays one field per
// line whatever a path or an error text holds; doc/log.md describes it.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::string_view kRecordFirstLine = "=== quarnel run ===";
inline constexpr std::string_view kRecordLastLine = "=== end ===";

struct recordField {
  std::string key;
  std::string value;
};

// The whole record, first and last line included, each line ending in "\n".
std::string formatRecord(const std::vector<recordField>& fields);

// A control character and any byte that is no UTF-8 come out as \n, \r, \t,
// \xHH or \uHHHH; a backslash as \\ where a letter of such an escape (or
// another backslash) follows it, else as it is, so that a Windows path
// reads as typed; everything else stays as it is.
// With backslashes::doubled every backslash is \\, and a backslash in the
// text always begins an escape.
enum class backslashes { asTyped, doubled };
std::string escapeValue(std::string_view value, backslashes rule = backslashes::asTyped);

// The value that escapeValue wrote as text.
std::string unescapeValue(std::string_view text);

// UTC in ISO 8601 with milliseconds: "2024-05-01T12:34:56.789Z".
std::string isoUtc(std::chrono::system_clock::time_point t);

// The command line as typed: words joined by spaces, a word that is empty
// or holds a space, a quote or a backslash in double quotes, with \" and \\.
std::string quoteCommandLine(const std::vector<std::string>& words);

// A share of the whole as a percentage with two decimals, "100.00%";
// rounded down, so that only everything is 100%.
std::string percentOf(int64_t part, int64_t whole);
