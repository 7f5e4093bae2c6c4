// An image larger than 4 GiB and than one default segment: a sparse file
// of 5 GiB and 1,000 bytes (zeros) in the default 4 GiB segments. Offsets
// need more than 32 bits, the last segment ends in a partial sector, calc's
// whole-image digest spans both segments, and verify's parallel workers
// read both at their offsets. The reference digests are computed beside the
// runs, and the image lies where its holes read fast.
#include <gtest/gtest.h>

#include <future>

#include "e2e/run_util.h"
#include "testing/sample_digests.h"

namespace {

constexpr int64_t MiB = 1024 * 1024;

std::future<std::string> zerosDigest(int64_t count) {
  return std::async(std::launch::async, [count] { return hexDigestOfZeros("md5", count); });
}

TEST(LargeImageSlow, FiveGiBSparseImageInDefaultSegments) {
  const int64_t size = 5120 * MiB + 1000;
  runDir dir(sparseFileBase());
  dir.resize("big.img", size);
  std::future<std::string> first = zerosDigest(4096 * MiB), last = zerosDigest(1024 * MiB + 1000),
                           whole = zerosDigest(size);
  runResult r = dir.run({"calc", "-w", "big.img", "md5"});
  ASSERT_EQ(r.code, 0) << r.out;
  const std::string md5 = whole.get();
  EXPECT_TRUE(r.out.ends_with("\nWhole image md5: " + md5 + "\n")) << r.out;
  EXPECT_EQ(dir.read("Hashes-big.img-md5.csv"),
            first.get() + ",0,8388607\r\n" + last.get() + ",8388608,10485761\r\n");
  r = dir.run({"verify", "--jobs", "0", "big.img", "Hashes-big.img-md5.csv"});
  EXPECT_EQ(r.code, 0) << r.out;
}

}  // namespace
