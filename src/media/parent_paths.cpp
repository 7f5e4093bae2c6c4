#include "media/parent_paths.h"

#include <algorithm>

namespace {

bool isAbsolute(const std::string& name) {
  if (!name.empty() && name[0] == '/') return true;
  return name.size() > 2 && name[1] == ':' && name[2] == '/';
}

}  // namespace

// A name recorded on Windows (a VHD's parent locator, a VMDK's parent hint)
// separates folders with backslashes; slashes work on every system.
std::string parentPath(const std::string& childPath, const std::string& rawRecorded) {
  std::string recorded = rawRecorded;
  std::replace(recorded.begin(), recorded.end(), '\\', '/');
  if (isAbsolute(recorded)) return recorded;
  size_t slash = childPath.find_last_of("/\\");
  if (slash == std::string::npos) return recorded;
  return childPath.substr(0, slash + 1) + recorded;
}
