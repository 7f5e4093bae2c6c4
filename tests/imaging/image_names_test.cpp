// The names an image's files take: the parts of a split set as --media
// finds them, and EWF segment files as libewf names them (the EWF writer's
// tests check the same names against the files libewf makes).
#include "imaging/image_names.h"

#include <gtest/gtest.h>

namespace {

constexpr int64_t KiB = 1024;
constexpr int64_t MiB = 1024 * KiB;

TEST(ImageNames, EwfSegmentsGoFromNumbersToLetters) {
  const std::pair<int64_t, const char*> cases[] = {
      {1, "d/ev.E01"},   {9, "d/ev.E09"},   {10, "d/ev.E10"},  {99, "d/ev.E99"},
      {100, "d/ev.EAA"}, {101, "d/ev.EAB"}, {125, "d/ev.EAZ"}, {126, "d/ev.EBA"},
      {775, "d/ev.EZZ"}, {776, "d/ev.FAA"},
  };
  for (const auto& [number, name] : cases) EXPECT_EQ(ewfSegmentName("d/ev.E01", number), name) << number;
}

TEST(ImageNames, ListEveryNameTheImageMayTake) {
  struct namesCase {
    const char* target;
    imageFormat format;
    int64_t split;
    int64_t size;
    std::vector<std::string> names;
  } cases[] = {
      {"disk.dd", imageFormat::raw, 0, 5 * MiB, {"disk.dd"}},
      {"disk.001", imageFormat::split, 2 * MiB, 5 * MiB, {"disk.001", "disk.002", "disk.003"}},
      {"disk.001", imageFormat::split, 2 * MiB, 4 * MiB, {"disk.001", "disk.002"}},
      {"disk.001", imageFormat::split, 2 * MiB, 0, {"disk.001"}},
      {"disk.000", imageFormat::split, MiB, 3 * MiB, {"disk.000", "disk.001", "disk.002"}},
      {"disk.aa", imageFormat::split, MiB, 3 * MiB, {"disk.aa", "disk.ab", "disk.ac"}},
      {"disk.yz", imageFormat::split, MiB, 3 * MiB, {"disk.yz", "disk.zaaa", "disk.zaab"}},
      // Uncompressed chunks of 32 KiB and their costs: 29 in a segment of 1 MiB.
      {"ev.E01", imageFormat::ewf, MiB, 3 * MiB, {"ev.E01", "ev.E02", "ev.E03", "ev.E04"}},
      {"ev.E01", imageFormat::ewf, 0, 3 * MiB, {"ev.E01"}},
  };
  for (const namesCase& c : cases) {
    SCOPED_TRACE(std::string(c.target) + " of " + std::to_string(c.size));
    imageTarget t;
    t.format = c.format;
    t.split = c.split;
    std::vector<std::string> names;
    ASSERT_FALSE(imageNames(c.target, t, c.size, 0, &names));
    EXPECT_EQ(names, c.names);
  }
}

TEST(ImageNames, ASetWhoseNamesRunOutIsRefused) {
  imageTarget t;
  t.format = imageFormat::split;
  t.split = MiB;
  std::vector<std::string> names;
  Error err = imageNames("d/disk.aaa", t, 26 * 26 * 26 * MiB + 1, 0, &names);
  ASSERT_TRUE(err);
  EXPECT_EQ(*err, "split target d/disk.aaa: the part names run out after d/disk.zzz; choose a larger --split.");
}

// The default segment of 1500 MiB holds a little less than that of chunks.
TEST(ImageNames, EwfSegmentsAtMostCountEveryChunkUncompressed) {
  EXPECT_EQ(ewfSegmentsAtMost(0, 0, 0), 1);
  EXPECT_EQ(ewfSegmentsAtMost(1500 * MiB - MiB, 0, 0), 1);
  EXPECT_EQ(ewfSegmentsAtMost(1500 * MiB, 0, 0), 2);
  EXPECT_EQ(ewfSegmentsAtMost(3 * MiB, 64 * KiB, 0), 96) << "one chunk in each segment too small for more";
  EXPECT_GT(ewfSegmentsAtMost(3 * MiB, MiB, 200 * KiB), ewfSegmentsAtMost(3 * MiB, MiB, 0));
}

}  // namespace
