// The Windows build has no file system library: --explain is refused before
// anything is read.
#include <gtest/gtest.h>

#include "e2e/run_util.h"

namespace {

TEST(Explain, IsNotAvailableInThisBuild) {
  runDir dir;
  dir.write("img.dd", std::string(4 * 1024 * 1024, 'x'));
  ASSERT_EQ(dir.run({"calc", "-s", "2M", "img.dd", "md5"}).code, 0);
  dir.patch("img.dd", 3 * 1024 * 1024, "y");
  runResult r = dir.run({"verify", "-e", "img.dd", "Hashes-img.dd-md5.csv"});
  EXPECT_EQ(r.code, 255);
  EXPECT_EQ(r.out, "./quarnel: error: --explain is not available in this build.\n");
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"Hashes-img.dd-md5.csv", "img.dd"}));
}

}  // namespace
