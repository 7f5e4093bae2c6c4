/*
 * Wraps plain text to a width and sets labels beside their descriptions. wrapText splits at line
 * breaks and passes each line to wrapLine, which refills it word by word; indentedText and
 * twoColumns then add the margins. Runs of blanks inside a line shrink to one, but line breaks in
 * the text, and so its empty lines, are kept by wrapText.
 */
#include "flags/textlayout.h"

#include <algorithm>

namespace flags {
namespace {

// Below this the right column is too narrow to read; it then starts on the
// line below the left entry.
constexpr size_t kMinRightWidth = 20;
constexpr size_t kColumnGap = 2;

std::vector<std::string> splitWords(const std::string& line) {
  std::vector<std::string> words;
  size_t pos = 0;
  while (pos < line.size()) {
    size_t start = line.find_first_not_of(' ', pos);
    if (start == std::string::npos) break;
    size_t end = line.find(' ', start);
    if (end == std::string::npos) end = line.size();
    words.push_back(line.substr(start, end - start));
    pos = end;
  }
  return words;
}

void wrapLine(const std::string& line, size_t width, std::vector<std::string>& out) {
  std::string current;
  for (const std::string& word : splitWords(line)) {
    // The 1 is the blank between words. At width 10, "aaa bbb" (7) plus "cccc" would make 12, so
    // "cccc" starts a new line. A word longer than the width is not cut and gets a line to itself.
    if (!current.empty() && current.size() + 1 + word.size() > width) {
      out.push_back(current);
      current.clear();
    }
    current += (current.empty() ? "" : " ") + word;
  }
  // Pushed even when empty, so that a blank line in the text survives as an empty entry.
  out.push_back(current);
}

}  // namespace

std::vector<std::string> wrapText(const std::string& text, size_t width) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    size_t end = text.find('\n', start);
    wrapLine(text.substr(start, end - start), width, out);
    if (end == std::string::npos) return out;
    start = end + 1;
  }
}

std::string indentedText(const std::string& text, size_t indent, size_t width) {
  std::string out;
  // At least one column is left, which also keeps the unsigned subtraction from wrapping around.
  size_t room = width > indent ? width - indent : 1;
  for (const std::string& line : wrapText(text, room)) {
    out += line.empty() ? "\n" : std::string(indent, ' ') + line + "\n";
  }
  return out;
}

std::string twoColumns(const std::vector<columnRow>& rows, size_t indent, size_t width) {
  size_t leftWidth = 0;
  for (const columnRow& row : rows) leftWidth = std::max(leftWidth, row.left.size());
  size_t start = indent + leftWidth + kColumnGap;
  // With indent 2 and width 80, a longest label of 20 gives start 24, and 80 >= 44 keeps the
  // columns side by side. A label of 60 gives 64, and 80 < 84 moves every row's text below its
  // label, at column 6.
  bool beside = width >= start + kMinRightWidth;
  if (!beside) start = indent + 2 * kColumnGap;
  std::string out;
  for (const columnRow& row : rows) {
    std::vector<std::string> right = wrapText(row.right, width > start ? width - start : 1);
    std::string first = std::string(indent, ' ') + row.left;
    if (!beside) out += first + "\n";
    for (size_t i = 0; i < right.size(); ++i) {
      // The label already stands on its own line here, so an empty help text adds no blank line.
      if (!beside && right[i].empty()) continue;
      std::string head = beside && i == 0 ? first : std::string();
      // The subtraction cannot go below zero: head is either empty or at most indent plus
      // leftWidth long, which is less than start.
      std::string line = head + std::string(start - head.size(), ' ') + right[i];
      // Removes the padding left by an empty right side. For a line of blanks only, npos + 1 is 0
      // and the line becomes empty.
      out += line.substr(0, line.find_last_not_of(' ') + 1) + "\n";
    }
  }
  return out;
}

}  // namespace flags
