// Plain-text layout for help output: word wrapping and two-column lists.
#pragma once

#include <string>
#include <vector>

namespace flags {

// Wraps text to lines of at most width columns; a line break in the text is
// kept, a word longer than width stands on a line of its own.
std::vector<std::string> wrapText(const std::string& text, size_t width);

// The wrapped text, every line indented and ended with a newline.
std::string indentedText(const std::string& text, size_t indent, size_t width);

struct columnRow {
  std::string left{};
  std::string right{};
};

// Rows of two columns within width: the left column as wide as its widest
// entry, the right one wrapped beside it.
std::string twoColumns(const std::vector<columnRow>& rows, size_t indent, size_t width);

}  // namespace flags
