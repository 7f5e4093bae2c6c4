#include "media/parent_paths.h"

namespace {

bool isAbsolute(const std::string& name) {
  if (!name.empty() && (name[0] == '/' || name[0] == '\\')) return true;
  return name.size() > 2 && name[1] == ':' && (name[2] == '\\' || name[2] == '/');
}

}  // namespace

std::string parentPath(const std::string& childPath, const std::string& recorded) {
  if (isAbsolute(recorded)) return recorded;
  size_t slash = childPath.find_last_of("/\\");
  if (slash == std::string::npos) return recorded;
  return childPath.substr(0, slash + 1) + recorded;
}
