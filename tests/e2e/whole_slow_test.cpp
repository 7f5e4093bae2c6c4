// Whole-image digests of an image larger than a segment and than 4 GiB:
// a 5 GiB sparse file (zeros) in the default 4 GiB segments.
#include <gtest/gtest.h>

#include "e2e/run_util.h"
#include "testing/sample_digests.h"

namespace {

TEST(WholeSlow, FiveGiBSparseImageInDefaultSegments) {
  const int64_t size = int64_t(5) << 30;
  runDir dir;
  dir.resize("big.dd", size);
  runResult r = dir.run({"calc", "-w", "big.dd", "md5", "sha1"});
  ASSERT_EQ(r.code, 0) << r.out;
  std::string md5 = hexDigestOfZeros("md5", size), sha1 = hexDigestOfZeros("sha1", size);
  EXPECT_NE(r.out.find("\nWhole image md5: " + md5 + "\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\nWhole image sha1: " + sha1 + "\n"), std::string::npos) << r.out;
  r = dir.run({"verify", "-w", "big.dd", "Hashes-big.dd-md5.csv"});
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(r.out.ends_with("\nWhole image md5: " + md5 + "\n")) << r.out;
}

}  // namespace
