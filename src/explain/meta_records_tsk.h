// Where a file system keeps the record of one file: the MFT entry of NTFS,
// the directory entry of FAT and exFAT, the inode of ext2/3/4. The library
// finds them; this only asks it, through what it tells of each file system.
#pragma once

#include <tsk/libtsk.h>

#include <optional>

#include "explain/fs_scope_tsk.h"

class recordLocator {
 public:
  explicit recordLocator(const fsScope& scope);

  // The image sectors of inode inum's record; none where the file system
  // keeps none there (a root or virtual file) or the library cannot say.
  std::optional<sectorRange> find(TSK_INUM_T inum) const;

 private:
  std::optional<sectorRange> mftEntry(TSK_INUM_T inum) const;
  std::optional<sectorRange> directoryEntry(TSK_INUM_T inum) const;
  std::optional<sectorRange> inodeEntry(TSK_INUM_T inum) const;

  const fsScope& scope_;
  // FAT and exFAT: the sector after the last FAT, where the library starts
  // numbering directory entries; -1 where unknown.
  int64_t entriesStart_ = -1;
};
