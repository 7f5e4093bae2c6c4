// What a changed or unreadable range of an image holds: the partition it
// lies in and, inside a file system, the files, directories and structures
// whose sectors it covers. Reports and the Explained- file take these
// records as they are.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/files.h"
#include "results/segment_line.h"

// The kinds of place a part of a range can hit.
namespace explainKind {
inline const char* const content = "content";          // a file's or directory's data
inline const char* const metadata = "metadata";        // its MFT entry, inode or directory entry
inline const char* const slack = "slack";              // allocated past the file's end
inline const char* const unallocated = "unallocated";  // free space of a file system
inline const char* const structure = "structure";      // superblock, FAT, journal, bitmaps...
inline const char* const partitionTable = "partition table";
inline const char* const unpartitioned = "unpartitioned";  // outside any partition
inline const char* const unreadable = "unreadable";        // the library cannot read the file system
}  // namespace explainKind

// One part of a range: sectors startLba..endLba (inclusive, 512 bytes each)
// hit one thing. Partition, fstype, path and inode are empty where they do
// not apply; a file named twice (hard links) gives a record per path.
struct explanation {
  int64_t startLba = 0;
  int64_t endLba = 0;
  std::string partition;  // e.g. "2: NTFS / exFAT (0x07) at 2048, 100352 sectors"
  std::string fstype;     // the library's name: ntfs, ext4, fat32, exfat...
  std::string kind;       // one of explainKind
  std::string path;       // "/dir/file", or the structure's name where known
  std::string inode;      // inode or MFT entry number as text

  bool operator==(const explanation&) const = default;
};

// Whether this build can explain ranges at all.
bool explainAvailable();

// Explains every range (sorted by start, not overlapping) of the image of
// imageSize bytes, reading it through image's positioned reads only. The
// records come sorted by range and position. Only partitions that contain a
// range are opened; a file system the library cannot read gives one
// unreadable record per range part in it.
Error explainRanges(inputFile& image, int64_t imageSize, const std::vector<sectorRange>& ranges,
                    std::vector<explanation>* out);

// A partition of the image's partition table: sectors startLba..endLba.
struct partitionBound {
  int64_t startLba = 0;
  int64_t endLba = 0;
  std::string name;  // as an explanation's partition names it

  bool operator==(const partitionBound&) const = default;
};

// The partitions that may hold a file system, in order of their start,
// read through image's positioned reads; none when the image has no
// partition table the library knows, and none in a build without it.
std::vector<partitionBound> imagePartitions(inputFile& image, int64_t imageSize);
