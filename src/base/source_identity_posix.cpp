// Source identities on Linux: stat for files; for block devices their size
// and what sysfs says of the disk behind them.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "base/source_identity.h"
#include "base/strings.h"
#include "base/system_posix.h"

namespace platform {
namespace {

// A sysfs attribute in one line: line ends and trailing spaces dropped,
// control characters and the field separator replaced; empty when absent.
std::string attribute(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::string();
  char text[512];
  ssize_t n = ::read(fd, text, sizeof text);
  ::close(fd);
  std::string value(text, n > 0 ? static_cast<size_t>(n) : 0);
  while (!value.empty() && (value.back() == '\n' || value.back() == ' ')) value.pop_back();
  for (char& c : value) {
    if (static_cast<unsigned char>(c) < 0x20 || c == ',') c = '?';
  }
  return value;
}

std::string timeOf(const struct timespec& t) {
  return formatString("%lld.%09ld", static_cast<long long>(t.tv_sec), static_cast<long>(t.tv_nsec));
}

std::string fileFacts(const struct stat& st) {
  return formatString("file,%llu,%llu,%lld,%s,%s", static_cast<unsigned long long>(st.st_dev),
                      static_cast<unsigned long long>(st.st_ino), static_cast<long long>(st.st_size),
                      timeOf(st.st_mtim).c_str(), timeOf(st.st_ctim).c_str());
}

// A loop device stands for its backing file: a write to the file is a
// write to the device.
std::string loopFacts(const std::string& node) {
  std::string backing = attribute(node + "/loop/backing_file");
  if (backing.empty()) return std::string();
  struct stat st;
  std::string file = ::stat(backing.c_str(), &st) == 0 ? fileFacts(st) : "gone";
  return ",loop," + attribute(node + "/loop/offset") + "," + attribute(node + "/loop/sizelimit") + "," + file;
}

// What the disk says of itself; a partition adds its place on the disk.
std::string sysfsFacts(dev_t dev) {
  std::string node = "/sys/dev/block/" + std::to_string(major(dev)) + ":" + std::to_string(minor(dev));
  std::string disk = node;
  std::string place;
  if (!attribute(node + "/partition").empty()) {
    disk = node + "/..";
    place = ",partition," + attribute(node + "/partition") + "," + attribute(node + "/start");
  }
  std::string wwid = attribute(disk + "/wwid");
  if (wwid.empty()) wwid = attribute(disk + "/device/wwid");
  return "," + wwid + "," + attribute(disk + "/device/serial") + "," + attribute(disk + "/device/model") + "," +
         attribute(disk + "/dm/uuid") + place + loopFacts(disk);
}

Error deviceFacts(const std::string& path, dev_t dev, std::string* facts) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return osError("open", path, errno);
  int64_t size = 0;
  Error err = blockDeviceLength(fd, &size);
  ::close(fd);
  if (err) return "size of " + path + ": " + *err;
  *facts = formatString("device,%lld", static_cast<long long>(size)) + sysfsFacts(dev);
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
