// Linux loop devices made by a test: a file's bytes seen as a block device,
// optionally with a 4096-byte logical sector, with its partitions, from an
// offset into the file, or read-only (a file that cannot be written, such as a FUSE file's). Needs
// root and a kernel that allows loop devices; where either is missing the
// device is not made and skipReason() says why, for GTEST_SKIP.
#pragma once

#include <cstdint>
#include <string>

class loopDevice {
 public:
  struct options {
    int64_t sectorSize = 512;
    bool partitions = false;  // scan the partition table ("/dev/loopNp1")
    bool readOnly = false;
    int64_t offset = 0;  // bytes of the file before the device's first
  };

  loopDevice(const std::string& backingFile, options opts);
  explicit loopDevice(const std::string& backingFile) : loopDevice(backingFile, options{}) {}
  ~loopDevice();
  loopDevice(const loopDevice&) = delete;
  loopDevice& operator=(const loopDevice&) = delete;

  // "/dev/loopN"; empty when the device could not be made.
  const std::string& path() const { return path_; }
  // The node of partition n ("/dev/loopNpn") once it exists; empty if the
  // kernel shows none.
  std::string partition(int n) const;
  const std::string& skipReason() const { return skipReason_; }

 private:
  std::string path_;
  std::string skipReason_;
};

// A DOS partition table in the first sector of bytes (at least 512 long)
// with one Linux partition of count sectors from sector start.
void writeMbr(std::string& bytes, uint32_t start, uint32_t count);
