// One open file system and the parts of the changed ranges inside it: what
// the file walk and the free space pass add their lines to.
#pragma once

#include <tsk/libtsk.h>

#include <string>
#include <vector>

#include "explain/explanation.h"

class fsScope {
 public:
  fsScope(TSK_FS_INFO* fs, std::string partition, std::vector<sectorRange> pieces);

  TSK_FS_INFO* fs() const { return fs_; }
  const std::vector<sectorRange>& pieces() const { return pieces_; }
  // Image sectors of count blocks from block addr on (count > 0).
  sectorRange blocks(TSK_DADDR_T addr, TSK_DADDR_T count) const;
  // Image sectors of the bytes offset..offset+length-1 of the file system.
  sectorRange bytes(int64_t offset, int64_t length) const;
  // Whether span overlaps a piece: nothing else is worth looking at.
  bool hits(sectorRange span) const;

  // A line for every part of span inside the pieces.
  void name(sectorRange span, const char* kind, const std::string& path, const std::string& inode);
  // The same, but the parts stay open for the free space pass to name; a
  // structure the library names has its name as the path.
  void nameLeftover(sectorRange span, const char* kind, const std::string& name = "");

  // The lines named so far, and the merged parts they cover.
  std::vector<explanation> takeLines() { return std::move(lines_); }
  std::vector<sectorRange> covered() const;

 private:
  TSK_FS_INFO* fs_;
  std::string partition_;
  std::string fstype_;
  std::vector<sectorRange> pieces_;
  std::vector<explanation> lines_;
  std::vector<sectorRange> covered_;
};
