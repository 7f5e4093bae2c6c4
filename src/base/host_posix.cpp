// The POSIX host's name and the build's system and processor.
#include <unistd.h>

#include <climits>

#include "base/host.h"

namespace platform {

std::string hostName() {
  char name[HOST_NAME_MAX + 1] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return std::string();
  return name;
}

std::string buildName() {
#if defined(__linux__)
  std::string os = "linux";
#else
  std::string os = "posix";
#endif
#if defined(__x86_64__)
  return os + " x86_64";
#elif defined(__aarch64__)
  return os + " aarch64";
#else
  return os;
#endif
}

}  // namespace platform
