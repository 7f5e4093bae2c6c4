// verify with a block map: the blocks of the differing segments whose
// digests are not those of the map, as runs of sectors, for the Changed-
// file, the reports and --explain. The diff file and the verdict do not
// depend on them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/files.h"
#include "engine/segment.h"
#include "results/block_map.h"
#include "results/segment_line.h"

struct changedBlocks {
  std::vector<sectorRange> changed;     // runs of changed blocks, in order, adjacent ones joined
  std::vector<sectorRange> unreadable;  // blocks with sectors read as zeros, here or when the map was made
  int64_t changedCount = 0;
  int64_t unreadableCount = 0;
};

// The blocks of each segment (computed with block digests, in order) that
// differ from the map. A segment that does not start on a block of the map
// cannot be narrowed: all of it counts as changed.
changedBlocks findChangedBlocks(const blockMap& map, const std::vector<segment>& segments);

// "startLba,endLba" per run of changed blocks, CR LF; flushed.
Error writeChangedFile(outputFile& out, const changedBlocks& blocks);

// The summary line: "Changed blocks: N in M ranges, listed in FILE", with
// the blocks read as zeros named where there are any.
std::string changedBlocksSummary(const changedBlocks& blocks, const std::string& fileName);

// The refusal of a map whose blocks do not tile the segments of the hash
// file, judged on its first line; nothing when they do.
Error blockMapTiles(const blockMap& map, const std::string& mapName, const segment& first, int64_t imageSize);
