// The storage behind an image on Linux: sysfs and the mount table.
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <fstream>
#include <sstream>

#include "base/storage.h"
#include "base/sysfs_storage.h"

namespace {

// Splits the packed dev_t into the pair that sysfs and mountinfo spell as text, such as 8:1; the
// result is never empty.
std::optional<deviceNumber> numberOf(dev_t dev) {
  return deviceNumber{major(dev), minor(dev)};
}

std::optional<deviceNumber> fileSystemOf(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return numberOf(st.st_dev);
}

std::optional<deviceNumber> deviceOf(const std::string& path) {
  struct stat st;
  // Other files are turned away because their st_rdev names no block device.
  if (::stat(path.c_str(), &st) != 0 || !S_ISBLK(st.st_mode)) return std::nullopt;
  return numberOf(st.st_rdev);
}

// An unreadable table gives empty text, in which no mount is found, so a file's storage then
// counts as not known.
std::string mountTable() {
  std::ifstream in("/proc/self/mountinfo");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

namespace platform {

storageAnswer storageOf(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return storageNotKnown(path + " does not answer");
  sysfsView view{"/sys", mountTable(), fileSystemOf, deviceOf};
  // A device node's st_dev is the file system that holds the node; the disk it stands for is in
  // st_rdev.
  if (S_ISBLK(st.st_mode)) return blockDeviceStorage(view, {major(st.st_rdev), minor(st.st_rdev)});
  return fileStorage(view, {major(st.st_dev), minor(st.st_dev)});
}

}  // namespace platform
