// Texts as their readers see them: line by line.
#pragma once

#include <string>
#include <vector>

// The lines of text, without their line ends.
std::vector<std::string> linesOf(const std::string& text);

// Whether text has a line that is exactly line.
bool hasLine(const std::string& text, const std::string& line);
