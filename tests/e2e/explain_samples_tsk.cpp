/*
 * Turns the text of Explained- files, diff files and sleuthkit tools into values that tests can
 * compare. Explained rows become structs, while tool output is mined for decimal numbers placed by
 * a header or label. Sector ranges include both ends throughout. Most mismatches are recorded as
 * gtest expectations and the helper goes on, but a missing row or number throws from at().
 */
#include "e2e/explain_samples_tsk.h"

#include <gtest/gtest.h>

#include <regex>

#include "testing/text_lines.h"

namespace {

// The fields of one Explained- line; quoted fields hold commas but no quote.
std::vector<std::string> fieldsOf(const std::string& text) {
  std::vector<std::string> fields;
  // Both alternatives may match nothing around a comma, so "a,,b" keeps its empty middle field.
  std::regex field("(\"[^\"]*\"|[^,]*)(,|$)");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), field); it != std::sregex_iterator(); ++it) {
    std::string f = (*it)[1];
    if (!f.empty() && f[0] == '"') f = f.substr(1, f.size() - 2);
    fields.push_back(f);
    // A field ended by the end of the text is the last one; going on would match once more there
    // and add an empty field.
    if ((*it)[2].length() == 0) break;
  }
  return fields;
}

}  // namespace

std::vector<explainedLine> parseExplained(const std::string& text) {
  std::vector<explainedLine> lines;
  std::vector<std::string> rows = linesOf(text);
  EXPECT_EQ(rows.at(0), "startLba,endLba,partition,fstype,kind,path,inode\r");
  for (size_t i = 1; i < rows.size(); i++) {
    std::string row = rows[i].substr(0, rows[i].find('\r'));
    std::vector<std::string> f = fieldsOf(row);
    EXPECT_EQ(f.size(), 7u) << row;
    // EXPECT_EQ does not leave the function, so a malformed row is skipped here before its fields
    // are indexed.
    if (f.size() != 7) continue;
    lines.push_back({std::stoll(f[0]), std::stoll(f[1]), f[2], f[3], f[4], f[5], f[6]});
  }
  return lines;
}

std::vector<int64_t> numbersIn(const std::string& text) {
  std::vector<int64_t> numbers;
  // Signs and prefixes are not understood: "128-2" gives 128 and 2.
  std::regex number("[0-9]+");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), number); it != std::sregex_iterator(); ++it) {
    numbers.push_back(std::stoll(it->str()));
  }
  return numbers;
}

int64_t firstNumberAfter(const std::string& text, const std::string& header) {
  size_t at = text.find(header);
  EXPECT_NE(at, std::string::npos) << header << " not in:\n" << text;
  // Starting on the next line keeps the header's own digits, as in "$DATA (128-2)", out of the
  // result.
  size_t next = text.find('\n', at);
  return numbersIn(text.substr(next + 1)).at(0);
}

int64_t numberAfter(const std::string& text, const std::string& label) {
  size_t at = text.find(label);
  EXPECT_NE(at, std::string::npos) << label << " not in:\n" << text;
  return numbersIn(text.substr(at + label.size())).at(0);
}

const explainedLine* covering(const std::vector<explainedLine>& lines, int64_t sector, const std::string& kind,
                     const std::string& inode) {
  // The first match wins. The pointer is into the caller's vector and lasts only as long as its
  // elements stay put.
  for (const explainedLine& l : lines) {
    if (l.start <= sector && sector <= l.end && l.kind == kind && (inode.empty() || l.inode == inode)) return &l;
  }
  return nullptr;
}

std::vector<std::pair<int64_t, int64_t>> diffRanges(const std::string& text) {
  std::vector<std::pair<int64_t, int64_t>> ranges;
  for (const std::string& row : linesOf(text)) {
    std::vector<int64_t> n = numbersIn(row);
    ranges.push_back({n.at(0), n.at(1)});
  }
  return ranges;
}

// Every sector of every differing range has a line, and no line lies
// outside them.
void expectTiling(const std::vector<explainedLine>& lines, const std::vector<std::pair<int64_t, int64_t>>& ranges) {
  // ASSERT_TRUE stops at the first uncovered sector, which keeps one gap from printing a failure
  // per sector. Overlapping lines pass, but a line running from one range into the next fails
  // below, since it must fit within a single range.
  for (const auto& [first, last] : ranges) {
    for (int64_t s = first; s <= last; s++) {
      bool named = false;
      for (const explainedLine& l : lines) named = named || (l.start <= s && s <= l.end);
      ASSERT_TRUE(named) << "sector " << s;
    }
  }
  for (const explainedLine& l : lines) {
    bool inside = false;
    for (const auto& [first, last] : ranges) inside = inside || (first <= l.start && l.end <= last);
    EXPECT_TRUE(inside) << l.start << "-" << l.end;
  }
}

std::vector<std::pair<int64_t, std::string>> mmlsPartitions(const std::string& mmls) {
  std::vector<std::pair<int64_t, std::string>> parts;
  std::regex entry("  ([0-9]{10})   [0-9]{10}   ([0-9]{10})   (.*)\n");
  for (auto it = std::sregex_iterator(mmls.begin(), mmls.end(), entry); it != std::sregex_iterator(); ++it) {
    // Only descriptions with a type byte count, so rows for tables and unallocated space drop out.
    // A start of 0000002048, a length of 0000100352 and "Linux (0x83)" give "Linux (0x83) at
    // sector 2048, 100352 sectors"; stoll drops the leading zeros.
    if ((*it)[3].str().find("0x") == std::string::npos) continue;
    int64_t start = std::stoll((*it)[1]);
    parts.push_back({start, (*it)[3].str() + " at sector " + std::to_string(start) + ", " +
                                std::to_string(std::stoll((*it)[2])) + " sectors"});
  }
  return parts;
}
