#include "base/folders.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/system_posix.h"

namespace platform {

Error makeFolder(const std::string& path) {
  if (::mkdir(path.c_str(), 0777) != 0) return osError("mkdir", path, errno);
  return std::nullopt;
}

Error removeFolder(const std::string& path) {
  if (::rmdir(path.c_str()) != 0) return osError("rmdir", path, errno);
  return std::nullopt;
}

}  // namespace platform
