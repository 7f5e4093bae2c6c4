// The platform's rules for path names: separators, drives, verbatim
// prefixes and reserved device names (Windows; text rules in
// windows_names.h), and absolute paths. One implementation per platform
// (path_names_posix.cpp, path_names_win32.cpp).
#pragma once

#include <cstddef>
#include <string>

namespace platform {

// True where '\' separates path elements as well as '/' (Windows).
bool backslashSeparates();

// True where names that differ only in the case of their letters name the
// same file (Windows).
bool namesIgnoreCase();

// A final path element as an output name may use it: without a drive
// prefix where paths have drives ("D:disk.img" gives "disk.img").
std::string withoutDrive(const std::string& element);

// Length of a prefix that makes the rest of path verbatim ("\\?\" and
// "\\.\" on Windows), else 0: such a path must not be cleaned.
size_t verbatimPrefixLength(const std::string& path);

// The device a file of this base name would open instead of a file (NUL,
// CON, COM1.txt ... on Windows); empty where the name is an ordinary file.
std::string reservedDeviceName(const std::string& baseName);

// path made absolute against the working directory, links left as they are;
// path itself when that fails.
std::string absolutePath(const std::string& path);

}  // namespace platform
