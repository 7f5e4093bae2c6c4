#include "engine/block_digests.h"

#include <gtest/gtest.h>

#include "engine/block_digest_kernels.h"
#include "engine/hash_ranges.h"
#include "testing/fake_input.h"

namespace {

// The digests of every block of bytes, each taken whole: what any way of
// feeding the digester must give.
std::vector<uint64_t> wholeBlocks(const std::vector<uint8_t>& bytes, size_t blockSize) {
  std::vector<uint64_t> out;
  for (size_t at = 0; at < bytes.size(); at += blockSize) {
    out.push_back(blockDigest(std::span(bytes).subspan(at, std::min(blockSize, bytes.size() - at))));
  }
  return out;
}

TEST(BlockDigests, TheDigestIsXxh3Of64Bits) {
  EXPECT_EQ(blockDigest({}), 0x2D06800538D394C2ull);
  EXPECT_STREQ(kBlockDigestName, "xxh3-64");
}

// Every variant this CPU runs gives the portable variant's digests, whole
// and streamed in pieces, at the lengths where XXH3 changes its method
// (16, 128, 240 bytes, a stripe, a block of its own) and past them.
TEST(BlockDigests, EveryKernelGivesTheSameDigests) {
  const std::vector<uint8_t> bytes = fakeInput::patternBytes(0, 70000);
  const xxh3Kernel& portable = xxh3Portable();
  EXPECT_EQ(portable.whole(nullptr, 0), 0x2D06800538D394C2ull);
  for (int i = 0; i < xxh3KernelCount(); i++) {
    const xxh3Kernel& k = xxh3KernelAt(i);
    for (size_t n : {0, 1, 3, 16, 17, 128, 129, 240, 241, 1024, 1025, 4096, 65536, 70000}) {
      EXPECT_EQ(k.whole(bytes.data(), n), portable.whole(bytes.data(), n)) << k.name << ", " << n << " bytes";
      void* s = k.create();
      for (size_t at = 0; at < n; at += 1000) k.update(s, bytes.data() + at, std::min<size_t>(1000, n - at));
      EXPECT_EQ(k.digest(s), portable.whole(bytes.data(), n)) << k.name << ", " << n << " bytes streamed";
      k.destroy(s);
    }
  }
}

// Pieces that end inside a block, on its end, and span several blocks.
TEST(BlockDigests, AnySplitOfTheBytesGivesTheDigestsOfTheWholeBlocks) {
  const std::vector<uint8_t> bytes = fakeInput::patternBytes(0, 10000);
  struct split {
    const char* what;
    size_t piece;
  };
  for (const split& s : {split{"one piece", 10000}, split{"a byte at a time", 1}, split{"within blocks", 1000},
                         split{"block by block", 4096}, split{"across blocks", 5000}, split{"odd", 4097}}) {
    blockDigester d(4096);
    for (size_t at = 0; at < bytes.size(); at += s.piece) {
      d.add(std::span(bytes).subspan(at, std::min(s.piece, bytes.size() - at)));
    }
    EXPECT_EQ(d.finish(), wholeBlocks(bytes, 4096)) << s.what;
  }
}

TEST(BlockDigests, FinishStartsANewSegment) {
  const std::vector<uint8_t> a = fakeInput::patternBytes(0, 5000), b = fakeInput::patternBytes(5000, 3000);
  blockDigester d(4096);
  d.add(a);
  EXPECT_EQ(d.finish(), wholeBlocks(a, 4096));
  d.add(b);
  EXPECT_EQ(d.finish(), wholeBlocks(b, 4096)) << "no byte of the first segment in the second one's blocks";
  EXPECT_TRUE(d.finish().empty());
}

// Both pipelines, with one job and with several, give each segment of the
// first algorithm the digests of its blocks, the last segment's short block
// included, and none to the second.
TEST(BlockDigests, EveryJobsValueGivesTheSameBlockDigests) {
  const int64_t size = 9 * 1024 * 1024 + 1000, segmentSize = 2 * 1024 * 1024;
  for (int64_t blockSize : {int64_t{4096}, int64_t{1024 * 1024}, segmentSize}) {
    for (int jobs : {1, 2, 0}) {
      fakeInput input = fakeInput::patterned("img", size);
      std::vector<hashContainer> containers;
      ASSERT_EQ(getHashContainersByNames({"md5", "sha1"}, &containers), std::nullopt);
      taskGroup tasks;
      firstError errs;
      chanPtr<readRange> ranges = makeChannel<readRange>();
      tasks.start([ranges, size, segmentSize] {
        for (int64_t at = 0; at < size; at += segmentSize) ranges->send({at, std::min(segmentSize, size - at)});
        ranges->close();
      });
      std::vector<chanPtr<segment>> out =
          hashRanges(tasks, errs, input, jobs, containers, ranges, nullptr, size, badSectorPolicy::stop, blockSize);
      std::vector<segment> first, second;
      tasks.start([&] { while (auto s = out[1]->receive()) second.push_back(std::move(*s)); });
      while (auto s = out[0]->receive()) first.push_back(std::move(*s));
      tasks.wait();
      ASSERT_EQ(errs.error(), std::nullopt);
      ASSERT_EQ(first.size(), 5u);
      for (const segment& s : first) {
        EXPECT_EQ(s.blocks, wholeBlocks(fakeInput::patternBytes(s.start, s.length), static_cast<size_t>(blockSize)))
            << "jobs " << jobs << ", blocks of " << blockSize << ", segment at " << s.start;
      }
      for (const segment& s : second) EXPECT_TRUE(s.blocks.empty());
    }
  }
}

}  // namespace
