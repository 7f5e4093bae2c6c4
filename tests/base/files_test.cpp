/*
 * Checks that fileSize() passes on both the size and the failure of the file's status query.
 */
#include "base/files.h"

#include <gtest/gtest.h>

#include "testing/fake_input.h"

namespace {

TEST(FileSize, IsTheSizeTheFileStatesAndAFailureComesBack) {
  int64_t size = -1;
  // 4294967296 is 2^32, which a 32-bit size would turn into 0.
  fakeInput file = fakeInput("image.dd", "").statusIs({4294967296, false});
  EXPECT_EQ(fileSize(file, &size), std::nullopt);
  EXPECT_EQ(size, 4294967296);

  fakeInput unreadable = fakeInput("image.dd", "").statFails("stat image.dd: input/output error");
  EXPECT_EQ(fileSize(unreadable, &size), "stat image.dd: input/output error");
  EXPECT_EQ(size, 4294967296) << "left as it was";
}

}  // namespace
