// Whether the storage an image lies on serves reads at several offsets at
// once without a seek penalty: what --jobs auto decides by. The platform
// asks the system (storage_posix.cpp: sysfs and the mount table;
// storage_win32.cpp: the drive's seek penalty property). Whatever it cannot
// find out counts as a seek penalty; a timing is never taken for an answer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct storageAnswer {
  bool seekFree = false;  // no seek penalty: parallel reads pay off
  std::string why;        // "non-rotational nvme0n1", "rotational sda", ...
};

// The answer for what the system would not tell.
inline storageAnswer storageNotKnown(const std::string& what) {
  return {false, "storage not known: " + what};
}

namespace platform {

// The storage behind the image at path: a file's file system and device,
// or the device itself.
storageAnswer storageOf(const std::string& path);

// When the file system that folder lies on rests, in whole or in part, on
// the block device at source (the device itself, one of its partitions, a
// device built on them), the devices it leads through, from the file
// system's down to the source's; else empty. Empty too where the system
// does not tell.
std::vector<std::string> writesToDevice(const std::string& folder, const std::string& source);

// The bytes the file system of folder has free for this process; -1 when
// it does not tell.
int64_t freeBytes(const std::string& folder);

}  // namespace platform
