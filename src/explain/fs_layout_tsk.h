// The areas of an ext file system's block groups that the library lays
// out: superblock and group descriptors (and their copies), the reserved
// blocks for more descriptors, the bitmaps, the inode tables and the boot
// block before the first group, read from
// what the library's own file system statistics (fsstat) write for each
// group, so that a changed structure is named as the library names it. The
// library has no call that hands these areas over, and has its own rules
// for which groups hold copies: this takes its word rather than repeating them.
#pragma once

#include <tsk/libtsk.h>

#include <string>
#include <vector>

// Blocks first..last (inclusive) of the file system hold the named area.
struct layoutArea {
  TSK_DADDR_T first = 0;
  TSK_DADDR_T last = 0;
  std::string name;

  bool operator==(const layoutArea&) const = default;
};

// The areas of fs, in the order the library lists them; none for a file
// system other than ext2/3/4 or when the library cannot say.
std::vector<layoutArea> layoutAreas(TSK_FS_INFO* fs);

// The areas in the text of the library's statistics of an ext file system
// (what layoutAreas reads).
std::vector<layoutArea> layoutAreasIn(const std::string& fsstatText);
