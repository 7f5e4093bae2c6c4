// The lines of a partial hash file that a resumed run keeps: whole lines,
// each the one calc writes at its place; a torn last line is dropped, and a
// file of another segment size or image, or with a foreign line, is unfit.
#include "results/partial_lines.h"

#include <gtest/gtest.h>

#include "testing/fake_input.h"
#include "testing/sample_digests.h"

namespace {

constexpr int64_t MiB = 1024 * 1024;
const std::string kImage = sampleBytes(5 * MiB + 1000);
const segmentLayout kLayout{MiB, static_cast<int64_t>(5 * MiB + 1000), 16};

std::string linesOf(const std::string& file, size_t count) {
  size_t end = 0;
  for (size_t i = 0; i < count; i++) end = file.find("\r\n", end) + 2;
  return file.substr(0, end);
}

struct partialCase {
  const char* title;
  std::string content;
  int64_t most;
  int64_t lines;
  std::string err;
};

TEST(PartialLines, KeepsWholeLinesAtTheirPlaceAndRefusesOthers) {
  const std::string full = expectedHashFile("md5", kImage, MiB);
  const std::string other = expectedHashFile("md5", sampleBytes(5 * MiB + 1000, 7), MiB);
  const std::string name = "p.partial";
  const partialCase cases[] = {
      {"empty", "", 100, 0, ""},
      {"every line", full, 100, 6, ""},
      {"three lines", linesOf(full, 3), 100, 3, ""},
      {"torn last line", linesOf(full, 3) + full.substr(linesOf(full, 3).size(), 20), 100, 3, ""},
      {"torn before its line feed", linesOf(full, 2) + full.substr(linesOf(full, 2).size(), 43), 100, 2, ""},
      {"at most two", full, 2, 2, ""},
      // The digests are not compared here: another image's lines fit.
      {"another image's lines", linesOf(other, 2), 100, 2, ""},
      {"another segment size", linesOf(expectedHashFile("md5", kImage, 2 * MiB), 2), 100, 0,
       "cannot resume: p.partial was not written with segments of 1048576 bytes over this image"},
      {"a line out of place", linesOf(full, 1) + full.substr(linesOf(full, 2).size(), 44), 100, 1,
       "cannot resume: line 2 of p.partial is not the line of segment 2 of this image"},
      {"upper-case digest", "ABCDEF" + full.substr(6), 100, 0,
       "cannot resume: p.partial was not written with segments of 1048576 bytes over this image"},
      {"line feed only", linesOf(full, 1) + full.substr(linesOf(full, 1).size(), 42) + "\n", 100, 1,
       "cannot resume: line 2 of p.partial is not the line of segment 2 of this image"},
      {"more segments than the image", full + full.substr(0, 32) + ",12288,14335\r\n", 100, 6,
       "cannot resume: p.partial lists more segments than the image holds: it was not written for this image"},
      {"a long line without an end", linesOf(full, 1) + std::string(600, 'a'), 100, 1,
       "cannot resume: line 2 of p.partial is not the line of segment 2 of this image"},
  };
  for (const partialCase& c : cases) {
    SCOPED_TRACE(c.title);
    fakeInput file(name, c.content);
    partialLines got = readPartialLines(file, kLayout, c.most);
    EXPECT_EQ(got.err.value_or(""), c.err);
    EXPECT_EQ(got.lines, c.lines);
    if (!c.err.empty()) continue;
    EXPECT_EQ(got.bytes, static_cast<int64_t>(linesOf(c.content, static_cast<size_t>(c.lines)).size()));
    if (got.lines > 0) {
      std::string last = linesOf(c.content, static_cast<size_t>(got.lines)).substr(
          linesOf(c.content, static_cast<size_t>(got.lines - 1)).size(), 32);
      EXPECT_EQ(toHex(got.lastDigest), last);
    }
  }
}

TEST(PartialLines, TheExpectedLineGivesEachSegmentsSectors) {
  const std::vector<uint8_t> digest(16, 0xa5);
  const std::string a5 = "a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5";
  EXPECT_EQ(expectedSegmentLine(kLayout, 0, digest), a5 + ",0,2047\r\n");
  EXPECT_EQ(expectedSegmentLine(kLayout, 4, digest), a5 + ",8192,10239\r\n");
  EXPECT_EQ(expectedSegmentLine(kLayout, 5, digest), a5 + ",10240,10241\r\n");  // 1000 bytes: two sectors
}

TEST(PartialLines, AReadFailureIsReported) {
  fakeInput file("p.partial", expectedHashFile("md5", kImage, MiB));
  file.errorAt(60, "read p.partial: Input/output error");
  partialLines got = readPartialLines(file, kLayout, 100);
  EXPECT_EQ(got.err, "read p.partial: Input/output error");
}

}  // namespace
