#include "results/block_map.h"

#include <gtest/gtest.h>

#include "testing/fake_input.h"
#include "testing/fake_output.h"
#include "testing/reference_digest.h"

namespace {

// A map of an image of 10,000 bytes in blocks of 4 KiB: three blocks, the
// last one short.
std::string madeMap(const std::vector<blockRun>& unreadable = {}) {
  fakeOutput out("Blocks-img.blk");
  blockMapWriter w(out, 10000, 4096);
  EXPECT_EQ(w.begin(), std::nullopt);
  EXPECT_EQ(w.add({0x1111, 0x2222}), std::nullopt);
  EXPECT_EQ(w.add({0x3333}), std::nullopt);
  EXPECT_EQ(w.finish(unreadable), std::nullopt);
  return out.data();
}

Error readMap(const std::string& bytes, blockMap* map) {
  fakeInput in("Blocks-img.blk", bytes);
  return readBlockMap(in, map);
}

TEST(BlockMap, ReadsBackWhatWasWritten) {
  blockMap map;
  ASSERT_EQ(readMap(madeMap({{1, 2}}), &map), std::nullopt);
  EXPECT_EQ(map.imageSize, 10000);
  EXPECT_EQ(map.blockSize, 4096);
  EXPECT_EQ(map.digests, (std::vector<uint64_t>{0x1111, 0x2222, 0x3333}));
  EXPECT_EQ(map.unreadable, (std::vector<blockRun>{{1, 2}}));
}

// Eight bytes a block: 128 MiB for a TiB at 64 KiB, and a fixed head and tail.
TEST(BlockMap, HoldsEightBytesABlockAndEndsWithTheSha256OfTheRest) {
  std::string bytes = madeMap();
  ASSERT_EQ(bytes.size(), static_cast<size_t>(kBlockMapHeadBytes + 3 * 8 + 8 + 32));
  EXPECT_EQ(bytes.substr(0, 8), "QRNLBMAP");
  EXPECT_EQ(bytes.substr(16, 8), std::string("xxh3-64\0", 8));
  std::vector<uint8_t> body(bytes.begin(), bytes.end() - 32);
  std::vector<uint8_t> seal = referenceDigest("sha256", body);
  EXPECT_EQ(bytes.substr(bytes.size() - 32), std::string(seal.begin(), seal.end()));
}

TEST(BlockMap, AMapThatIsNotWholeAndSoundIsRefusedWithItsReason) {
  std::string good = madeMap({{0, 0}});
  auto flipped = [&](size_t at) {
    std::string b = good;
    b[at] = static_cast<char>(b[at] ^ 1);
    return b;
  };
  struct refused {
    const char* what;
    std::string bytes;
    const char* reason;
  };
  for (const refused& c : std::vector<refused>{
           {"empty", "", "is not a block map"},
           {"another file", "startLba,endLba\r\n" + std::string(100, 'x'), "is not a block map"},
           {"another version", flipped(8), "is of a version this program does not read"},
           {"another digest", flipped(16), "uses the block digest yxh3-64, not xxh3-64"},
           {"only the head", good.substr(0, kBlockMapHeadBytes), "is truncated: 48 bytes"},
           {"cut in the digests", good.substr(0, 60), "is truncated: 60 bytes"},
           {"cut in the tail", good.substr(0, good.size() - 1), "is truncated"},
           {"a bit of a digest", flipped(kBlockMapHeadBytes + 9), "is damaged"},
           {"a bit of the image size", flipped(33), "is damaged"},
           {"a bit of the unreadable runs", flipped(kBlockMapHeadBytes + 24 + 8), "is damaged"},
           {"a bit of the seal", flipped(good.size() - 1), "is damaged"},
           {"bytes after the end", good + "x", "has bytes after its end"},
       }) {
    blockMap map;
    Error err = readMap(c.bytes, &map);
    ASSERT_NE(err, std::nullopt) << c.what;
    EXPECT_EQ(err->rfind("block map Blocks-img.blk " + std::string(c.reason), 0), 0u) << c.what << ": " << *err;
    EXPECT_TRUE(err->ends_with(": not used")) << *err;
  }
}

TEST(BlockMap, AMapOfAnotherImageSizeIsRefused) {
  blockMap map{10000, 4096, {1, 2, 3}, {}};
  EXPECT_EQ(blockMapFits(map, "m.blk", 10000), std::nullopt);
  EXPECT_EQ(blockMapFits(map, "m.blk", 10001),
            "block map m.blk is of an image of 10000 bytes, not of 10001: not used");
}

// A resumed map keeps the blocks before the resume point and is sealed as
// if written in one go.
TEST(BlockMap, AResumedMapIsTheMapOfOneRun) {
  std::string whole = madeMap();
  fakeOutput out("Blocks-img.blk.partial");
  std::string partial = whole.substr(0, kBlockMapHeadBytes + 2 * 8 + 5);  // torn inside the third digest
  ASSERT_EQ(out.Write({reinterpret_cast<const uint8_t*>(partial.data()), partial.size()}).err, std::nullopt);
  fakeInput kept("Blocks-img.blk.partial", partial);
  blockMapWriter w(out, 10000, 4096);
  ASSERT_EQ(w.resume(kept, 1), std::nullopt);
  ASSERT_EQ(w.add({0x2222, 0x3333}), std::nullopt);
  ASSERT_EQ(w.finish({}), std::nullopt);
  EXPECT_EQ(out.data(), whole);
}

TEST(BlockMap, AResumedMapOfAnotherBlockSizeIsRefused) {
  std::string whole = madeMap();
  fakeOutput out("Blocks-img.blk.partial");
  fakeInput kept("Blocks-img.blk.partial", whole);
  blockMapWriter w(out, 10000, 8192);
  EXPECT_EQ(w.resume(kept, 1), "the partial block map Blocks-img.blk.partial is of another image or block size");
}

}  // namespace
