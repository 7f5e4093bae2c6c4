// verify --explain on Debian's sample of four partitions, which no one here
// made: file systems the library cannot read, one of them damaged on
// purpose, give their unreadable lines and the run goes on; a range across
// a partition boundary names both partitions. mmls is the oracle of the
// partitions, ifind and ffind of the files.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "e2e/explain_samples_tsk.h"
#include "testing/text_lines.h"

namespace {

using line = explainedLine;

// Four partitions, the first of a file system the library does not read;
// the fourth's NTFS boot sector zeroed: each gives its unreadable lines and
// the others are explained all the same. A range across the boundary of
// the second and third partitions names both.
TEST(ExplainSlow, SeveralPartitionsADamagedOneAndARangeAcrossABoundary) {
  runDir dir;
  sampleImage img(dir, "multiple");
  ASSERT_EQ(dir.run({"calc", "-s", "2M", "multiple", "md5"}).code, 0);
  std::string mmls = img.tool("mmls", {}, -1);
  std::vector<std::pair<int64_t, std::string>> parts = mmlsPartitions(mmls);  // start sector, name
  ASSERT_EQ(parts.size(), 4u) << mmls;
  dir.patch("multiple", parts[3].first * 512, std::string(512, '\0'));
  int64_t acrossBoundary = parts[2].first - 100;
  for (int64_t sector : {parts[0].first + 5000, acrossBoundary, parts[3].first + 9000}) img.flip(sector * 512 + 1);

  runResult r = dir.run({"verify", "-e", "-l", "case.log", "multiple", "Hashes-multiple-md5.csv"});
  std::vector<std::pair<int64_t, int64_t>> ranges = diffRanges(dir.read("Diffs-Hashes-multiple-md5.csv"));
  ASSERT_EQ(ranges.size(), 4u);  // the zeroed sector is a range of its own
  EXPECT_EQ(r.code, 4) << r.out << r.err;
  std::vector<line> lines = parseExplained(dir.read("Explained-Diffs-Hashes-multiple-md5.csv"));
  expectTiling(lines, ranges);
  for (const line& l : lines) {
    bool first = l.partition == parts[0].second;
    bool fourth = l.partition == parts[3].second;
    EXPECT_EQ(l.kind == "unreadable", first || fourth) << l.partition << " " << l.kind;
    if (first || fourth) {
      EXPECT_EQ(l.fstype, "");
    }
  }
  std::set<std::string> across;
  for (const line& l : lines) {
    if (l.start <= acrossBoundary + 200 && l.end >= acrossBoundary) across.insert(l.partition + "|" + l.fstype);
  }
  EXPECT_EQ(across, (std::set<std::string>{parts[1].second + "|ext4", parts[2].second + "|exfat"}));
  std::string log = dir.read("case.log");
  EXPECT_NE(log.find("Explained-Diffs-Hashes-multiple-md5.csv"), std::string::npos) << log;
  EXPECT_NE(log.find(", unreadable"), std::string::npos) << log;
}

// The second partition's ext4 superblock zeroed: the library cannot open
// that file system any more, its changed parts are unreadable lines, and
// a file changed in the third partition is still named, as ifind and ffind
// name it.
TEST(ExplainSlow, AZeroedSuperblockGivesUnreadableLinesAndTheRestIsExplained) {
  runDir dir;
  sampleImage img(dir, "multiple");
  ASSERT_EQ(dir.run({"calc", "-s", "2M", "multiple", "md5"}).code, 0);
  std::vector<std::pair<int64_t, std::string>> parts = mmlsPartitions(img.tool("mmls", {}, -1));
  ASSERT_EQ(parts.size(), 4u);
  int64_t third = parts[2].first;
  std::vector<int64_t> found = numbersIn(img.tool("ifind", {"-n", "debian_logo.jpg"}, third));
  ASSERT_FALSE(found.empty());
  std::string fileInode = std::to_string(found[0]);
  int64_t fileSector = third + firstNumberAfter(img.tool("istat", {fileInode}, third), "Sectors:");
  ASSERT_NE(img.tool("fsstat", {}, parts[1].first).find("Ext4"), std::string::npos);
  dir.patch("multiple", (parts[1].first + 2) * 512, std::string(1024, '\0'));  // the superblock
  img.flip(fileSector * 512 + 5);

  runResult r = dir.run({"verify", "-e", "multiple", "Hashes-multiple-md5.csv"});
  std::vector<std::pair<int64_t, int64_t>> ranges = diffRanges(dir.read("Diffs-Hashes-multiple-md5.csv"));
  ASSERT_EQ(ranges.size(), 2u);
  EXPECT_EQ(r.code, 2) << r.out << r.err;
  EXPECT_EQ(img.tool("fsstat", {}, parts[1].first), "");  // the oracle: the tools cannot read it either
  std::vector<line> lines = parseExplained(dir.read("Explained-Diffs-Hashes-multiple-md5.csv"));
  expectTiling(lines, ranges);
  const line* damaged = covering(lines, parts[1].first + 2, "unreadable");
  ASSERT_NE(damaged, nullptr);
  EXPECT_EQ(damaged->partition, parts[1].second);
  EXPECT_EQ(damaged->start, parts[1].first);  // the part before is the first partition's
  const line* file = covering(lines, fileSector, "content", fileInode);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->path, "/debian_logo.jpg");
  EXPECT_EQ(file->partition, parts[2].second);
  EXPECT_EQ(linesOf(img.tool("ffind", {fileInode}, third)).at(0), file->path);
}

}  // namespace
