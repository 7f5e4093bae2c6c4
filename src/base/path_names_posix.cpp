// POSIX path names: '/' only, no drives, no verbatim prefixes, no
// reserved names.
#include <unistd.h>

#include <climits>
#include <vector>

#include "base/path_names.h"

namespace platform {

bool backslashSeparates() { return false; }

bool namesIgnoreCase() { return false; }

std::string withoutDrive(const std::string& element) { return element; }

size_t verbatimPrefixLength(const std::string&) { return 0; }

std::string reservedDeviceName(const std::string&) { return std::string(); }

std::string absolutePath(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  std::vector<char> dir(PATH_MAX + 1);
  if (::getcwd(dir.data(), dir.size()) == nullptr) return path;
  std::string base = dir.data();
  return base + (base.back() == '/' ? "" : "/") + path;
}

}  // namespace platform
