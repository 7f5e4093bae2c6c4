// Source identities on Linux: stat for files; for block devices their size
// and what sysfs says of the disk behind them (sysfs_identity.h).
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "base/source_identity.h"
#include "base/strings.h"
#include "base/sysfs_identity.h"
#include "base/system_posix.h"

namespace platform {
namespace {

std::string timeOf(const struct timespec& t) {
  return formatString("%lld.%09ld", static_cast<long long>(t.tv_sec), static_cast<long>(t.tv_nsec));
}

std::string fileFacts(const struct stat& st) {
  return formatString("file,%llu,%llu,%lld,%s,%s", static_cast<unsigned long long>(st.st_dev),
                      static_cast<unsigned long long>(st.st_ino), static_cast<long long>(st.st_size),
                      timeOf(st.st_mtim).c_str(), timeOf(st.st_ctim).c_str());
}

std::string backingFacts(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? fileFacts(st) : "gone";
}

Error deviceFacts(const std::string& path, dev_t dev, std::string* facts) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return osError("open", path, errno);
  int64_t size = 0;
  Error err = blockDeviceLength(fd, &size);
  ::close(fd);
  if (err) return "size of " + path + ": " + *err;
  *facts = formatString("device,%lld", static_cast<long long>(size)) +
           sysfsDeviceFacts("/sys", {major(dev), minor(dev)}, backingFacts);
  return std::nullopt;
}

}  // namespace

Error identityOf(const std::string& path, std::string* facts) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return osError("stat", path, errno);
  if (S_ISBLK(st.st_mode)) return deviceFacts(path, st.st_rdev, facts);
  *facts = fileFacts(st);
  return std::nullopt;
}

}  // namespace platform
