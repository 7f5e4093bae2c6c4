// The read-back of a written image: its files opened again with the
// readers --media uses and the ranges of a segment hash file hashed from
// them, as verify does, each segment set against the one listed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/error.h"
#include "engine/segment.h"
#include "imaging/target_format.h"

struct differingSegment {
  readRange range;
  // Sectors of the image could not be read back (an EWF chunk whose
  // checksum fails): never counted as equal, whatever the zeros read.
  bool unreadable = false;
};

struct imageCheck {
  int64_t segments = 0;                     // listed segments read back
  std::vector<differingSegment> differing;  // those that differ, in order
};

// files: where the image's files are now, in order; hashFile: a segment
// hash file of the source (possibly under its partial name); size: the
// source's size, which the image must hold exactly; jobs: as for verify.
Error checkImage(const std::vector<std::string>& files, imageFormat format, const std::string& hashFile,
                 int64_t size, int jobs, imageCheck* check);
