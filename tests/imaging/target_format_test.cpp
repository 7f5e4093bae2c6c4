// The format a target's name chooses, and the refusals of --split and
// --compress that do not fit it, made before anything is read.
#include "imaging/target_format.h"

#include <gtest/gtest.h>

namespace {

constexpr int64_t MiB = 1024 * 1024;

struct formatCase {
  const char* target;
  int64_t split;
  std::optional<imageCompression> compression;
  imageFormat format;              // when chosen
  imageCompression chosen;         // the compression it gets
  const char* refusal;             // else the message
};

const formatCase kCases[] = {
    {"disk.E01", 0, std::nullopt, imageFormat::ewf, imageCompression::none, nullptr},
    {"disk.E01", 640 * MiB, imageCompression::fast, imageFormat::ewf, imageCompression::fast, nullptr},
    {"out/disk.E01", 0, imageCompression::best, imageFormat::ewf, imageCompression::best, nullptr},
    {"disk.001", 2 * MiB, std::nullopt, imageFormat::split, imageCompression::none, nullptr},
    {"disk.000", 2 * MiB, std::nullopt, imageFormat::split, imageCompression::none, nullptr},
    {"disk.aa", 2 * MiB, std::nullopt, imageFormat::split, imageCompression::none, nullptr},
    {"disk.0001", 2 * MiB, std::nullopt, imageFormat::split, imageCompression::none, nullptr},
    {"disk.dd", 0, std::nullopt, imageFormat::raw, imageCompression::none, nullptr},
    {"disk", 0, std::nullopt, imageFormat::raw, imageCompression::none, nullptr},
    {"dir.001/disk", 0, std::nullopt, imageFormat::raw, imageCompression::none, nullptr},
    // Two digits count parts as split -d writes them (--media reads disk.01
    // as a set); one letter is no part name: one raw file.
    {"disk.01", 2 * MiB, std::nullopt, imageFormat::split, imageCompression::none, nullptr},
    {"disk.a", 0, std::nullopt, imageFormat::raw, imageCompression::none, nullptr},
    {"disk.001", 0, std::nullopt, imageFormat::split, imageCompression::none,
     "target disk.001 names a split raw image: --split SIZE gives the size of its parts."},
    {"disk.aa", 0, std::nullopt, imageFormat::split, imageCompression::none,
     "target disk.aa names a split raw image: --split SIZE gives the size of its parts."},
    {"disk.001", MiB, imageCompression::fast, imageFormat::split, imageCompression::none,
     "--compress is for EWF targets (NAME.E01); disk.001 is a split raw image."},
    {"disk.dd", MiB, std::nullopt, imageFormat::raw, imageCompression::none,
     "--split needs a split target (NAME.001, NAME.000, NAME.aa) or an EWF target (NAME.E01); disk.dd is one raw "
     "file."},
    {"disk.dd", 0, imageCompression::none, imageFormat::raw, imageCompression::none,
     "--compress is for EWF targets (NAME.E01); disk.dd is a raw image."},
    {"disk.003", MiB, std::nullopt, imageFormat::raw, imageCompression::none,
     "target disk.003 is a later part of a split set; name the set by its first part, disk.000 or disk.001."},
    // Letters after the dot are a common name of one raw file.
    {"disk.ac", 0, std::nullopt, imageFormat::raw, imageCompression::none, nullptr},
    {"disk.e01", 0, std::nullopt, imageFormat::raw, imageCompression::none,
     "target disk.e01: an EWF image is named by its first segment file, NAME.E01 (capital E)."},
    {"disk.E02", 0, std::nullopt, imageFormat::raw, imageCompression::none,
     "target disk.E02: an EWF image is named by its first segment file, NAME.E01 (capital E)."},
};

TEST(TargetFormat, ChoosesByNameAndChecksTheOptions) {
  for (const formatCase& c : kCases) {
    SCOPED_TRACE(std::string(c.target) + " split " + std::to_string(c.split));
    imageTarget t;
    t.format = imageFormat::raw;
    Error err = chooseTarget(c.target, c.split, c.compression, &t);
    if (c.refusal) {
      ASSERT_TRUE(err);
      EXPECT_EQ(*err, c.refusal);
      continue;
    }
    ASSERT_FALSE(err) << *err;
    EXPECT_EQ(t.format, c.format);
    EXPECT_EQ(t.split, c.split);
    EXPECT_EQ(t.compression, c.chosen);
  }
}

TEST(TargetFormat, ParsesTheCompression) {
  const std::pair<const char*, imageCompression> known[] = {
      {"none", imageCompression::none}, {"fast", imageCompression::fast}, {"best", imageCompression::best}};
  for (const auto& [text, level] : known) {
    imageCompression c = imageCompression::none;
    EXPECT_FALSE(parseCompression(text, &c)) << text;
    EXPECT_EQ(c, level) << text;
  }
  imageCompression c = imageCompression::fast;
  Error err = parseCompression("deflate", &c);
  ASSERT_TRUE(err);
  EXPECT_EQ(*err, "--compress deflate: expected none, fast or best.");
  EXPECT_EQ(c, imageCompression::fast);
}

}  // namespace
