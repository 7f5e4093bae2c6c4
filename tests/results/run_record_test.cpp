// The record text: fields one per line between the first and last line,
// values escaped so that no value can break a line or fake a field, UTC
// times, the command line as typed and shares of the image.
#include "results/run_record.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using std::chrono::milliseconds;
using std::chrono::system_clock;

TEST(RunRecord, OneFieldPerLineBetweenTheFirstAndLastLine) {
  std::string text = formatRecord({{"program", "quarnel"},
                                   {"image", "/cases/a\nb.dd"},
                                   {"outcome", "error: read x: Input/output error"}});
  EXPECT_EQ(text,
            "=== quarnel run ===\n"
            "program: quarnel\n"
            "image: /cases/a\\nb.dd\n"
            "outcome: error: read x: Input/output error\n"
            "=== end ===\n");
}

TEST(RunRecord, ValuesAreEscapedToOneLine) {
  struct escapeCase {
    std::string value;
    std::string escaped;
  };
  const std::vector<escapeCase> cases = {
      {"plain text: with colon", "plain text: with colon"},
      {"C:\\cases\\img.dd", "C:\\cases\\img.dd"},  // a path reads as typed
      {"E:\\Fall-17\\new\\x1\\raw\\tape\\usb", "E:\\Fall-17\\\\new\\\\x1\\\\raw\\\\tape\\\\usb"},
      {"\\\\server\\share\\", "\\\\\\server\\share\\"},
      {"a\nb\rc\td", "a\\nb\\rc\\td"},
      {std::string("nul\0bell\a", 9), "nul\\x00bell\\x07"},
      {"del\x7f", "del\\x7F"},
      {"caf\xc3\xa9 \xe2\x82\xac", "caf\xc3\xa9 \xe2\x82\xac"},  // UTF-8 stays
      {"bad \xff byte", "bad \\xFF byte"},
      {"cut \xe2\x82", "cut \\xE2\\x82"},
      {"nel \xc2\x85 ls \xe2\x80\xa8", "nel \\u0085 ls \\u2028"},
  };
  for (const escapeCase& c : cases) EXPECT_EQ(escapeValue(c.value), c.escaped) << c.escaped;
}

// What a script does: split at line ends, check the frame, split each field
// at its first ": ".
TEST(RunRecord, AScriptReadsBackEveryFieldAsWritten) {
  std::vector<recordField> fields = {{"command line", "quarnel calc \"a\nb\" md5"},
                                     {"image", "C:\\x\\y"},
                                     {"note", "key: value\r\n=== end ==="}};
  std::istringstream in(formatRecord(fields));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), fields.size() + 2);
  EXPECT_EQ(lines.front(), kRecordFirstLine);
  EXPECT_EQ(lines.back(), kRecordLastLine);
  for (size_t i = 0; i < fields.size(); i++) {
    const std::string& line = lines[i + 1];
    size_t colon = line.find(": ");
    EXPECT_EQ(line.substr(0, colon), fields[i].key);
    EXPECT_EQ(line.substr(colon + 2), escapeValue(fields[i].value));
  }
}

// Every value comes back from its text, whatever bytes it holds.
TEST(RunRecord, EscapedValuesReadBackAsTheyWere) {
  std::vector<std::string> values = {"C:\\cases\\img.dd", "\\\\?\\UNC\\srv\\x\\", "a\\", "\\\\n", "\\x41 \\u00e9",
                                     "nel \xc2\x85 \xe2\x80\xa8 bad \xff\xe2\x82", "tab\tcr\rlf\n\\t"};
  std::string everyByte;
  for (int b = 0; b < 256; b++) everyByte += static_cast<char>(b);
  values.push_back(everyByte);
  for (int b = 0; b < 256; b++) values.push_back(std::string("\\") + static_cast<char>(b) + "0041\\");
  for (const std::string& v : values) {
    std::string text = escapeValue(v);
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
    EXPECT_EQ(unescapeValue(text), v) << text;
  }
}

TEST(RunRecord, TimesAreUtcIso8601WithMilliseconds) {
  EXPECT_EQ(isoUtc(system_clock::time_point{}), "1970-01-01T00:00:00.000Z");
  // A leap day, one millisecond before midnight.
  EXPECT_EQ(isoUtc(system_clock::time_point{milliseconds(1709251199999)}),
            "2024-02-29T23:59:59.999Z");
  EXPECT_EQ(isoUtc(system_clock::time_point{milliseconds(4102444800000)}),
            "2100-01-01T00:00:00.000Z");
}

TEST(RunRecord, CommandLineAsTyped) {
  EXPECT_EQ(quoteCommandLine({"./quarnel", "calc", "-l", "case.log", "img.dd", "md5"}),
            "./quarnel calc -l case.log img.dd md5");
  EXPECT_EQ(quoteCommandLine({"q", "", "my image.dd", "say \"x\"", "C:\\a"}),
            "q \"\" \"my image.dd\" \"say \\\"x\\\"\" C:\\a");
  // Backslashes stay single but before a quote, as Windows reads a command line.
  EXPECT_EQ(quoteCommandLine({"q", "E:\\Fall 17\\img.dd", "E:\\my dir\\", "a\\\"b c", "\\\\srv\\a b"}),
            "q \"E:\\Fall 17\\img.dd\" \"E:\\my dir\\\\\" \"a\\\\\\\"b c\" \"\\\\srv\\a b\"");
}

TEST(RunRecord, SharesRoundDownSoThatOnlyEverythingIsAHundred) {
  const int64_t fiveGiB = int64_t(5) << 30;
  EXPECT_EQ(percentOf(2, 2), "100.00%");
  EXPECT_EQ(percentOf(1, 3), "33.33%");
  EXPECT_EQ(percentOf(1, 20), "5.00%");
  EXPECT_EQ(percentOf(fiveGiB - 1, fiveGiB), "99.99%");
  EXPECT_EQ(percentOf(0, fiveGiB), "0.00%");
  EXPECT_EQ(percentOf(int64_t(1) << 62, int64_t(1) << 62), "100.00%");
}

}  // namespace
