// The partitions of the image as the library's volume layer finds them
// (DOS/MBR, GPT and the others it knows), or the whole image as one when
// there is no partition table.
#pragma once

#include <tsk/libtsk.h>

#include <cstdint>
#include <string>
#include <vector>

#include "results/segment_line.h"

enum class partKind { fileSystem, table };

struct volumePart {
  sectorRange sectors;
  std::string name;  // "Linux (0x83) at sector 2048, 100352 sectors"
  partKind kind = partKind::fileSystem;
  int64_t offset = 0;  // in bytes, where a file system would start
};

// Partitions that may hold a file system first, then the partition tables
// and other entries of the volume system itself; the library's own
// "unallocated" entries are left out (what no entry holds is outside).
std::vector<volumePart> volumeParts(TSK_IMG_INFO* img, int64_t imageSize);
// The entries of the partition table alone, in the same order; none when
// the image has no table the library knows.
std::vector<volumePart> tableParts(TSK_IMG_INFO* img);
