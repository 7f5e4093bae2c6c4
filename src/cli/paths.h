// Path text operations on names exactly as typed ('/' and, on Windows, '\'
// separate elements).
#pragma once

#include <string>

std::string baseName(const std::string& path);
// The path without its final element, cleaned lexically; "." when empty.
std::string dirName(const std::string& path);
// From the final element's last dot, the dot included; empty without one.
std::string extension(const std::string& path);
