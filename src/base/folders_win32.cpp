#include "base/folders.h"

#include "base/system_win32.h"

namespace platform {

Error makeFolder(const std::string& path) {
  if (!CreateDirectoryW(systemPath(path).c_str(), nullptr)) return osError("mkdir", path, GetLastError());
  return std::nullopt;
}

Error removeFolder(const std::string& path) {
  if (!RemoveDirectoryW(systemPath(path).c_str())) return osError("rmdir", path, GetLastError());
  return std::nullopt;
}

}  // namespace platform
