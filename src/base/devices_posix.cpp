// Block devices as inputs: read with O_DIRECT through drives.h, their size,
// sector and model from the device.
#include <errno.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstring>

#include "base/read_hook.h"
#include "base/drives.h"
#include "base/system_posix.h"

namespace platform {
namespace {

// The model a disk gives for itself (sysfs); empty for partitions, loop
// and device-mapper nodes, which have none.
std::string deviceModel(dev_t dev) {
  std::string path = "/sys/dev/block/" + std::to_string(major(dev)) + ":" + std::to_string(minor(dev)) +
                     "/device/model";
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::string();
  char text[128];
  ssize_t n = ::read(fd, text, sizeof text);
  ::close(fd);
  std::string model(text, n > 0 ? static_cast<size_t>(n) : 0);
  while (!model.empty() && (model.back() == '\n' || model.back() == ' ')) model.pop_back();
  return model;
}

// A block device read with O_DIRECT, past the page cache: a drive's bytes
// do not push everything else out of memory, and a loop device is read at
// the speed of its backing file instead of being cached twice. Direct reads
// must be whole sectors into aligned memory; drives.h widens them.
class posixSectorDevice : public sectorDevice {
 public:
  posixSectorDevice(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
  ~posixSectorDevice() override { Close(); }

  Error Close() override {
    return closeOnce(fd_, name_);
  }

  Error Length(int64_t* bytes) override { return blockDeviceLength(fd_, bytes); }

  Error SectorSize(int64_t* bytes) override {
    int sector = 0;
    if (::ioctl(fd_, BLKSSZGET, &sector) != 0) return std::string(std::strerror(errno));
    *bytes = sector;
    return std::nullopt;
  }

  // pread takes no turns and leaves the file position alone: every reader
  // shares the one descriptor.
  readResult ReadAt(int64_t offset, std::span<uint8_t> buffer) override {
    positionedReadStarts(static_cast<uintptr_t>(fd_));
    readResult r;
    ssize_t n;
    do {
      n = ::pread(fd_, buffer.data(), buffer.size(), static_cast<off_t>(offset));
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
      r.unreadable = mediaError(errno);
      r.err = osError("read", name_, errno);
    }
    if (n == 0) r.eof = true;
    if (n > 0) r.n = n;
    return r;
  }

 private:
  int fd_;
  std::string name_;
};

}  // namespace

std::unique_ptr<inputFile> openBlockDevice(int fd, const std::string& path, dev_t dev, Error* err) {
  int flags = ::fcntl(fd, F_GETFL);
  // Without O_DIRECT (refused by a few drivers) reads go through the cache.
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_DIRECT);
  auto device = std::make_unique<posixSectorDevice>(fd, path);
  deviceInfo info;
  *err = describeDrive(*device, deviceKind::blockDevice, path, &info);
  if (*err) return nullptr;
  info.model = deviceModel(dev);
  return sectorAlignedInput(std::move(device), path, std::move(info));
}

}  // namespace platform
