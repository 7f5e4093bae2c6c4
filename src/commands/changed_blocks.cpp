#include "commands/changed_blocks.h"

#include <algorithm>

#include "base/strings.h"
#include "results/csv_writer.h"
#include "run/explain_step.h"

namespace {

sectorRange sectorsOfBlocks(const blockMap& map, int64_t first, int64_t last) {
  int64_t start = first * map.blockSize;
  int64_t end = std::min(map.imageSize, (last + 1) * map.blockSize);
  return bytesToSectors(start, end - start);
}

bool inRuns(const std::vector<blockRun>& runs, int64_t block) {
  auto after = std::upper_bound(runs.begin(), runs.end(), block,
                                [](int64_t b, const blockRun& run) { return b < run.first; });
  return after != runs.begin() && std::prev(after)->last >= block;
}

// Whether block holds a sector this run read as zeros.
bool readAsZeros(const segment& seg, int64_t blockSize, int64_t block) {
  int64_t first = block * blockSize / kSectorSize;
  int64_t last = ((block + 1) * blockSize - 1) / kSectorSize;
  for (const sectorRun& run : seg.unreadable) {
    if (run.first <= last && run.last >= first) return true;
  }
  return false;
}

void addBlock(const blockMap& map, std::vector<sectorRange>& ranges, int64_t* count, int64_t block) {
  appendRange(ranges, sectorsOfBlocks(map, block, block));
  (*count)++;
}

void narrow(const blockMap& map, const segment& seg, changedBlocks* out) {
  int64_t first = seg.start / map.blockSize;
  bool aligned = seg.start % map.blockSize == 0 &&
                 static_cast<int64_t>(seg.blocks.size()) == (seg.length + map.blockSize - 1) / map.blockSize;
  if (!aligned) {
    appendRange(out->changed, bytesToSectors(seg.start, seg.length));
    out->changedCount += (seg.length + map.blockSize - 1) / map.blockSize;
    return;
  }
  for (size_t i = 0; i < seg.blocks.size(); i++) {
    int64_t block = first + static_cast<int64_t>(i);
    if (readAsZeros(seg, map.blockSize, block) || inRuns(map.unreadable, block)) {
      addBlock(map, out->unreadable, &out->unreadableCount, block);
    } else if (block >= map.blocks() || seg.blocks[i] != map.digests[static_cast<size_t>(block)]) {
      addBlock(map, out->changed, &out->changedCount, block);
    }
  }
}

}  // namespace

changedBlocks findChangedBlocks(const blockMap& map, const std::vector<segment>& segments) {
  changedBlocks out;
  for (const segment& seg : segments) narrow(map, seg, &out);
  return out;
}

Error writeChangedFile(outputFile& out, const changedBlocks& blocks) {
  csvWriter writer(out);
  for (const sectorRange& run : blocks.changed) {
    if (Error err = writer.write({std::to_string(run.startLba), std::to_string(run.endLba)})) return err;
  }
  writer.flush();
  return writer.error();
}

std::string changedBlocksSummary(const changedBlocks& blocks, const std::string& fileName) {
  std::string s = formatString("Changed blocks: %lld in %lld ranges, listed in %s",
                               static_cast<long long>(blocks.changedCount),
                               static_cast<long long>(blocks.changed.size()), fileName.c_str());
  if (blocks.unreadableCount > 0) {
    s += formatString("; blocks with sectors read as zeros, not compared: %lld",
                      static_cast<long long>(blocks.unreadableCount));
  }
  return s;
}

Error blockMapTiles(const blockMap& map, const std::string& mapName, const segment& first, int64_t imageSize) {
  bool ends = first.start + first.length >= imageSize;
  if (first.start % map.blockSize == 0 && (ends || first.length % map.blockSize == 0)) return std::nullopt;
  return formatString("block map %s has blocks of %lld bytes, which do not divide the segments of the hash file: not used",
                      mapName.c_str(), static_cast<long long>(map.blockSize));
}
