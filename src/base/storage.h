// Whether the storage an image lies on serves reads at several offsets at
// once without a seek penalty: what --jobs auto decides by. The platform
// asks the system (storage_posix.cpp: sysfs and the mount table;
// storage_win32.cpp: the drive's seek penalty property and bus). Whatever it
// cannot find out counts as a seek penalty. Where the system's answer says
// little about what the storage does (a rotational flag on a virtual,
// network, USB-bridged, RAID or device-mapper device, FUSE, a network file
// system, no answer at all), the answer says so, and auto measures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>
#include <utility>

struct storageAnswer {
  storageAnswer() = default;
  storageAnswer(bool seekFree, std::string why, bool measure = false, std::string where = std::string())
      : seekFree(seekFree), why(std::move(why)), measure(measure), where(std::move(where)) {}

  bool seekFree = false;  // no seek penalty: parallel reads pay off
  std::string why;        // "non-rotational nvme0n1", "rotational sda", ...
  // A seek penalty the system may have told wrongly: a measurement
  // decides, and names the storage as where says ("vda", "loop0 over vda").
  bool measure = false;
  std::string where;
};

// The answer for what the system would not tell.
inline storageAnswer storageNotKnown(const std::string& what) {
  return {false, "storage not known: " + what, true, "storage not known"};
}

namespace platform {

// The storage behind the image at path: a file's file system and device,
// or the device itself.
storageAnswer storageOf(const std::string& path);

// When the file system that folder lies on rests, in whole or in part, on
// the block device at source (the device itself, one of its partitions, a
// device built on them), the devices it leads through, from the file
// system's down to the source's; else empty. On Windows source is a drive
// or a volume, and the folder's volume is followed to the drives of its
// disk extents (target_on_source.h). Empty too where the system does not
// tell.
std::vector<std::string> writesToDevice(const std::string& folder, const std::string& source);

// The bytes the file system of folder has free for this process; -1 when
// it does not tell.
int64_t freeBytes(const std::string& folder);

}  // namespace platform
