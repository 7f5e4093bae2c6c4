// The operating system's own reason texts for failed file operations, which
// the platform layer passes on unchanged ("open PATH: reason"). Tests build
// their expected reports from these, so one expectation holds on every
// platform.
#pragma once

#include <string>

// The path's last element does not exist: "No such file or directory"; on
// Windows "The system cannot find the file specified."
std::string notFoundText();

// A directory on the way does not exist: "No such file or directory"; on
// Windows "The system cannot find the path specified."
std::string pathNotFoundText();

// A directory was opened for writing: "Is a directory"; on Windows
// "Access is denied."
std::string directoryNotWritableText();

// A directory was read like a file: "Is a directory"; on Windows
// "Incorrect function."
std::string directoryNotReadableText();
