// Whether the storage an image lies on serves reads at several offsets at
// once without a seek penalty: what --jobs auto decides by. The platform
// asks the system (storage_posix.cpp: sysfs and the mount table;
// storage_win32.cpp: the drive's seek penalty property). Whatever it cannot
// find out counts as a seek penalty; a timing is never taken for an answer.
#pragma once

#include <string>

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

}  // namespace platform
