// The Linux answer to "does this image lie on storage without a seek
// penalty": the block device behind it, read from sysfs. Partitions lead to
// their disk, loop devices to the device of their backing file,
// device-mapper and md devices to their members (all of them must be
// non-rotational); a file leads through the mount table to its file
// system's device, and tmpfs and ramfs lie in memory. Network and FUSE file
// systems, and whatever does not answer, count as rotational. Network and
// FUSE file systems, what does not answer, and a rotational flag on a
// virtual disk (virtio, Xen, a network block device), on a disk behind a
// USB bridge or an iSCSI session, or on a member of a device-mapper or md
// device, are to be measured.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/storage.h"

struct deviceNumber {
  unsigned major = 0;
  unsigned minor = 0;
};

// Where the answer is read from; tests give a tree and table of their own.
struct sysfsView {
  std::string sysfsRoot = "/sys";
  std::string mountinfo;  // the text of /proc/self/mountinfo
  // The device of the file system a file lies on (stat's st_dev).
  std::function<std::optional<deviceNumber>(const std::string& path)> fileSystemOf;
  // The device a block device node stands for (stat's st_rdev).
  std::function<std::optional<deviceNumber>(const std::string& path)> deviceOf;
};

// A block device, by its number.
storageAnswer blockDeviceStorage(const sysfsView& view, deviceNumber device);

// A file on the file system whose device number (st_dev) is fileSystem.
storageAnswer fileStorage(const sysfsView& view, deviceNumber fileSystem);

// The block devices (their sysfs names: "sda1", "sda", "dm-0", ...) whose
// bytes a file system whose device number is fileSystem may write: its
// device, a partition's disk, the members of a device-mapper or md device,
// and the devices under a loop device's backing file, all the way down.
std::vector<std::string> devicesBeneath(const sysfsView& view, deviceNumber fileSystem);

// The sysfs name of a block device, by its number; empty when unknown.
std::string blockDeviceName(const sysfsView& view, deviceNumber device);
