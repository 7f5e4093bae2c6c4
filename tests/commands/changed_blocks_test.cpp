#include "commands/changed_blocks.h"

#include <gtest/gtest.h>

#include "testing/fake_output.h"

namespace {

// An image of 40 KiB + 1000 bytes in blocks of 4 KiB (8 sectors): eleven
// blocks, the last one short; the map's digests are the block numbers.
blockMap mapOf(std::vector<blockRun> unreadable = {}) {
  blockMap map{40 * 1024 + 1000, 4096, {}, std::move(unreadable)};
  for (uint64_t i = 0; i < 11; i++) map.digests.push_back(i);
  return map;
}

// A computed segment of blocks first.. with the map's digests, but those
// at the blocks given changed.
segment computed(int64_t firstBlock, int64_t blocks, std::vector<int64_t> changed, int64_t length = 0) {
  segment s{firstBlock * 4096, length ? length : blocks * 4096, {}, {}, {}, {}};
  for (int64_t i = 0; i < blocks; i++) s.blocks.push_back(static_cast<uint64_t>(firstBlock + i));
  for (int64_t b : changed) s.blocks[static_cast<size_t>(b - firstBlock)] ^= 0xff00;
  return s;
}

TEST(ChangedBlocks, NamesTheRunsOfBlocksWhoseDigestsDiffer) {
  struct example {
    const char* what;
    std::vector<segment> segments;
    std::vector<sectorRange> changed;
  };
  for (const example& e : std::vector<example>{
           {"one block", {computed(0, 4, {2})}, {{16, 23}}},
           {"two apart", {computed(0, 4, {0, 3})}, {{0, 7}, {24, 31}}},
           {"adjacent ones joined", {computed(0, 4, {1, 2})}, {{8, 23}}},
           {"joined across segments", {computed(0, 4, {3}), computed(4, 4, {4})}, {{24, 39}}},
           {"the short last block", {computed(8, 3, {10}, 2 * 4096 + 1000)}, {{80, 81}}},
           {"none: the digest differs, no block does", {computed(0, 4, {})}, {}},
       }) {
    changedBlocks got = findChangedBlocks(mapOf(), e.segments);
    EXPECT_EQ(got.changed, e.changed) << e.what;
    EXPECT_TRUE(got.unreadable.empty()) << e.what;
  }
}

// Zeros stand for sectors not read: such a block is named as such, here or
// in the map, whatever its digest.
TEST(ChangedBlocks, BlocksReadAsZerosAreNamedAsSuch) {
  segment s = computed(0, 4, {1, 2});
  s.unreadable = {{10, 10}};
  changedBlocks got = findChangedBlocks(mapOf({{3, 3}}), {s});
  EXPECT_EQ(got.changed, (std::vector<sectorRange>{{16, 23}}));
  EXPECT_EQ(got.unreadable, (std::vector<sectorRange>{{8, 15}, {24, 31}}));
  EXPECT_EQ(got.changedCount, 1);
  EXPECT_EQ(got.unreadableCount, 2);
  EXPECT_EQ(changedBlocksSummary(got, "Changed-d.csv"),
            "Changed blocks: 1 in 1 ranges, listed in Changed-d.csv; blocks with sectors read as zeros, not "
            "compared: 2");
}

TEST(ChangedBlocks, ASegmentOffTheBlocksCountsAsChangedWhole) {
  segment s{4096 + 512, 4096, {}, {}, {}, {1, 2}};
  changedBlocks got = findChangedBlocks(mapOf(), {s});
  EXPECT_EQ(got.changed, (std::vector<sectorRange>{{9, 16}}));
}

TEST(ChangedBlocks, TheChangedFileHasALinePerRun) {
  fakeOutput out("Changed-d.csv.partial");
  changedBlocks blocks{{{0, 7}, {24, 31}}, {}, 2, 0};
  ASSERT_EQ(writeChangedFile(out, blocks), std::nullopt);
  EXPECT_EQ(out.data(), "0,7\r\n24,31\r\n");
  EXPECT_EQ(changedBlocksSummary(blocks, "Changed-d.csv"), "Changed blocks: 2 in 2 ranges, listed in Changed-d.csv");
}

segment listed(int64_t start, int64_t length) {
  segment s;
  s.start = start;
  s.length = length;
  return s;
}

TEST(ChangedBlocks, AMapWhoseBlocksDoNotTileTheSegmentsIsRefused) {
  blockMap map = mapOf();
  EXPECT_EQ(blockMapTiles(map, "m.blk", listed(0, 8192), map.imageSize), std::nullopt);
  EXPECT_EQ(blockMapTiles(map, "m.blk", listed(0, 1000), 1000), std::nullopt) << "one short segment";
  EXPECT_EQ(blockMapTiles(map, "m.blk", listed(0, 6144), map.imageSize),
            "block map m.blk has blocks of 4096 bytes, which do not divide the segments of the hash file: not used");
}

}  // namespace
