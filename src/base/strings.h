// Small text helpers shared by every subsystem: joining, printf-style
// formatting and the letter case of user-typed words.
#pragma once

#include <cstdarg>
#include <string>
#include <vector>

// The items with sep between each two.
std::string joinStrings(const std::vector<std::string>& items, const std::string& sep);

// printf into a std::string. Formats are checked as gnu_printf: the C99
// conversions (%zu, %lld) are what the formatting code supports on every
// platform, Windows included.
std::string formatString(const char* format, ...) __attribute__((format(gnu_printf, 1, 2)));
std::string formatStringV(const char* format, va_list args);

// Only the ASCII letters a-z and A-Z change; every other byte stays as is.
std::string lowerCase(const std::string& text);
std::string upperCase(const std::string& text);
