// The identity of a file an image is read from: the same while nothing
// happens to it, another after a write in place (even one that keeps the
// size), for another file of the same size and name at the path, and for
// another file.
#include "base/source_identity.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "testing/scratch_dir.h"

namespace {

std::string identity(const std::string& path) {
  std::string facts;
  Error err = platform::identityOf(path, &facts);
  EXPECT_EQ(err, std::nullopt);
  return facts;
}

TEST(SourceIdentity, ChangesWithTheFileAndOnlyThen) {
  scratchDir dir;
  std::string image = dir.write("img.dd", std::string(4096, 'a'));
  std::string other = dir.write("other.dd", std::string(4096, 'a'));
  std::string first = identity(image);
  EXPECT_TRUE(first.starts_with("file,")) << first;
  EXPECT_EQ(identity(image), first);
  EXPECT_NE(identity(other), first);
  dir.patch("img.dd", 100, "b");
  std::string written = identity(image);
  EXPECT_NE(written, first);
  std::filesystem::remove(image);
  dir.write("img.dd", std::string(4096, 'a'));
  EXPECT_NE(identity(image), written);
}

TEST(SourceIdentity, AMissingFileIsAnError) {
  scratchDir dir;
  std::string facts;
  EXPECT_NE(platform::identityOf(dir.absolute("none.dd"), &facts), std::nullopt);
}

}  // namespace
