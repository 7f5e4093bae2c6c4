/*
 * Puts the results of POSIX calls into the platform layer's own terms, with errors as text and
 * nullopt for success.
 */
#include "base/system_posix.h"

#include <errno.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstring>

namespace platform {

std::string osError(const char* op, const std::string& path, int code) {
  return std::string(op) + " " + path + ": " + std::strerror(code);
}

bool mediaError(int code) { return code == EIO || code == EBADMSG; }

Error closeOnce(int& fd, const std::string& name) {
  if (fd < 0) return osError("close", name, EBADF);
  int closing = fd;
  // Marked closed before the call, so a failed close is not repeated: the number may by then
  // belong to another open file.
  fd = -1;
  if (::close(closing) != 0) return osError("close", name, errno);
  return std::nullopt;
}

fileStatus statusOf(const struct stat& st) {
  fileStatus s;
  s.size = st.st_size;
  s.isDir = S_ISDIR(st.st_mode);
  s.id = fileId{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), true};
  return s;
}

Error blockDeviceLength(int fd, int64_t* bytes) {
  uint64_t size = 0;
  // On failure *bytes keeps its old value; the caller has to add the operation and path to the
  // text.
  if (::ioctl(fd, BLKGETSIZE64, &size) != 0) return std::string(std::strerror(errno));
  *bytes = static_cast<int64_t>(size);
  return std::nullopt;
}

}  // namespace platform
