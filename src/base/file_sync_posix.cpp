#include "base/file_sync.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include "base/system_posix.h"

namespace platform {

Error syncFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return osError("open", path, errno);
  Error err;
  if (::fsync(fd) != 0) err = osError("sync", path, errno);
  ::close(fd);
  return err;
}

}  // namespace platform
