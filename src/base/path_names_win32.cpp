// Windows path names: drives, '\' separators, verbatim prefixes and
// reserved device names (the text rules of windows_names.h).
#include "base/path_names.h"
#include "base/system_win32.h"
#include "base/windows_names.h"

namespace platform {

bool backslashSeparates() { return true; }

bool namesIgnoreCase() { return true; }

std::string withoutDrive(const std::string& element) { return windowsNames::withoutDrive(element); }

size_t verbatimPrefixLength(const std::string& path) {
  return windowsNames::verbatimPrefixLength(path);
}

std::string reservedDeviceName(const std::string& baseName) {
  return windowsNames::reservedDeviceName(baseName);
}

std::string absolutePath(const std::string& path) {
  std::wstring full = fullPath(widen(path));
  return full.empty() ? path : narrow(full.data(), full.size());
}

}  // namespace platform
