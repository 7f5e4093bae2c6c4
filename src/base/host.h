// Facts about the computer and the build that the case log records. One
// implementation per platform (host_posix.cpp, host_win32.cpp).
#pragma once

#include <string>

namespace platform {

// The computer's name (UTF-8); empty when the system does not say.
std::string hostName();

// The build of the program: operating-system family and processor, e.g.
// "linux x86_64".
std::string buildName();

}  // namespace platform
