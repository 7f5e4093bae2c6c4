// The identities a seal records, taken from the real files: one per file
// the image is read from, each the platform's identity of it; an image
// whose name was given to another file after the run opened it is refused,
// since the seal would name a file the run does not read.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/file_system.h"
#include "base/source_identity.h"
#include "commands/resume.h"
#include "testing/scratch_dir.h"

namespace {

std::string identity(const std::string& path) {
  std::string facts;
  EXPECT_EQ(platform::identityOf(path, &facts), std::nullopt);
  return facts;
}

TEST(SourceIdentities, OneForTheImageOpened) {
  scratchDir dir;
  std::string path = dir.write("img.dd", std::string(8192, 'a'));
  Error err;
  std::unique_ptr<inputFile> image = platform::openInput(path, &err);
  ASSERT_TRUE(image) << *err;
  std::vector<std::string> facts;
  EXPECT_EQ(sourceIdentities(*image, &facts), std::nullopt);
  EXPECT_EQ(facts, std::vector<std::string>{identity(path)});
}

TEST(SourceIdentities, AnImageReplacedAfterItWasOpenedIsRefused) {
  scratchDir dir;
  std::string path = dir.write("img.dd", std::string(8192, 'a'));
  Error err;
  std::unique_ptr<inputFile> image = platform::openInput(path, &err);
  ASSERT_TRUE(image) << *err;
  std::filesystem::rename(dir.write("other.dd", std::string(8192, 'a')), path);
  std::vector<std::string> facts;
  EXPECT_EQ(sourceIdentities(*image, &facts),
            path + " is no longer the file this run opened: it was replaced as the run began");
}

}  // namespace
