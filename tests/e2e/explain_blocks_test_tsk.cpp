// verify --explain with a block map on Debian's forensics sample images at
// the default segment size, where one segment holds the whole image: a
// changed byte in a file's content, in a file's record and in free space is
// explained as that file, that record and free space, not as every file of
// the segment, each named as The Sleuth Kit's own tools (ifind, ffind,
// istat, fsstat) name it. And a mount and unmount of an ext4 copy between
// calc and verify reads as file system structures changed, no file.
#include <gtest/gtest.h>

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <set>

#include "e2e/explain_samples_tsk.h"
#include "testing/loop_device.h"
#include "testing/text_lines.h"

namespace {

constexpr int64_t kMapBlockSectors = 128;  // 64 KiB

// The summary line that starts with label, without it.
std::string summaryLine(const std::string& out, const std::string& label) {
  size_t at = out.find("\n" + label);
  if (at == std::string::npos) return "<none>";
  size_t end = out.find('\n', at + 1);
  return out.substr(at + 1 + label.size(), end - at - 1 - label.size());
}

// The sectors of the map's block that holds byte.
std::pair<int64_t, int64_t> blockOf(int64_t byte) {
  int64_t first = byte / 512 / kMapBlockSectors * kMapBlockSectors;
  return {first, first + kMapBlockSectors - 1};
}

TEST(ExplainBlocksSlow, AChangedByteIsExplainedAsTheFileRecordOrFreeSpaceItIsIn) {
  runDir dir;
  sampleImage img(dir, "ext4");
  ASSERT_EQ(dir.run({"calc", "--blocks", "-q", "ext4", "md5"}).code, 0);
  std::string fsstat = img.tool("fsstat", {});
  int64_t unit = numberAfter(fsstat, "Block Size: ");
  int64_t base = kPartitionStart * 512;
  int64_t contentInode = img.inodeOf("pic1/debian.png");
  int64_t contentByte =
      base + firstNumberAfter(img.tool("istat", {std::to_string(contentInode)}), "Direct Blocks:") * unit + 7;
  int64_t recordInode = img.inodeOf("audio1/debian.ogg");
  int64_t recordByte = base + numberAfter(fsstat, "Inode Table: ") * unit +
                       (recordInode - 1) * numberAfter(fsstat, "Inode Size: ") + 8;
  std::vector<std::string> free = linesOf(img.tool("blkls", {"-l", "-A"}));
  int64_t freeByte = base + numbersIn(free.back()).at(0) * unit + 3;
  std::string recordBefore = img.tool("istat", {std::to_string(recordInode)});
  for (int64_t at : {contentByte, recordByte, freeByte}) img.flip(at);
  ASSERT_NE(img.tool("istat", {std::to_string(recordInode)}), recordBefore) << "the byte is the record's";

  runResult r = dir.run({"verify", "-q", "-e", "ext4", "Hashes-ext4-md5.csv"});
  EXPECT_EQ(r.code, 1) << r.out;
  EXPECT_EQ(dir.read("Diffs-Hashes-ext4-md5.csv").substr(0, 2), "0,") << "one segment: the whole image";
  std::vector<std::pair<int64_t, int64_t>> changed = diffRanges(dir.read("Changed-Diffs-Hashes-ext4-md5.csv"));
  using spanSet = std::set<std::pair<int64_t, int64_t>>;
  spanSet blocks = {blockOf(contentByte), blockOf(recordByte), blockOf(freeByte)};
  EXPECT_EQ(spanSet(changed.begin(), changed.end()), blocks);
  std::vector<explainedLine> lines = parseExplained(dir.read("Explained-Diffs-Hashes-ext4-md5.csv"));
  expectTiling(lines, changed);
  EXPECT_NE(r.out.find("\nChanged blocks explained: "), std::string::npos) << r.out;

  const explainedLine* content = covering(lines, contentByte / 512, "content");
  ASSERT_NE(content, nullptr);
  EXPECT_EQ(content->path, "/pic1/debian.png");
  EXPECT_EQ(content->inode, std::to_string(contentInode));
  const explainedLine* record = covering(lines, recordByte / 512, "metadata", std::to_string(recordInode));
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->path, "/audio1/debian.ogg");
  EXPECT_NE(covering(lines, freeByte / 512, "unallocated"), nullptr);
  // Every file named is one the tools find in those blocks: the few that
  // share them, never the rest of the segment.
  std::set<std::string> files;
  for (const explainedLine& l : lines) {
    if (l.kind != "content") continue;
    files.insert(l.path);
    int64_t firstUnit = ((l.start - kPartitionStart) * 512 + unit - 1) / unit;
    if ((firstUnit + 1) * unit > (l.end - kPartitionStart + 1) * 512) continue;
    std::string inode = img.tool("ifind", {"-d", std::to_string(firstUnit)});
    EXPECT_EQ(inode, l.inode + "\n") << l.path;
    EXPECT_EQ(linesOf(img.tool("ffind", {l.inode})).at(0), l.path);
  }
  EXPECT_LE(files.size(), 4u);
  std::string kinds = summaryLine(r.out, "Kinds of change: ");
  EXPECT_TRUE(kinds.starts_with("content of " + std::to_string(files.size()) + " file")) << kinds;
  EXPECT_NE(kinds.find("metadata record"), std::string::npos) << kinds;
  EXPECT_NE(kinds.find("unallocated space"), std::string::npos) << kinds;
}

// Mounted read-write and unmounted untouched: the kernel writes the
// superblock and the journal, and the explanation says so, naming no file.
TEST(ExplainBlocksSlow, AMountAndUnmountReadsAsFileSystemStructuresChanged) {
  runDir dir;
  sampleImage img(dir, "ext4");
  ASSERT_EQ(dir.run({"calc", "--blocks", "-q", "ext4", "md5"}).code, 0);
  {
    loopDevice loop(dir.absolute("ext4"), {.partitions = true});
    if (loop.path().empty()) GTEST_SKIP() << loop.skipReason();
    std::string part = loop.partition(1);
    if (part.empty()) GTEST_SKIP() << "the kernel shows no partition of the loop device";
    dir.makeDir("mnt");
    if (::mount(part.c_str(), dir.absolute("mnt").c_str(), "ext4", 0, nullptr) != 0) {
      GTEST_SKIP() << "ext4 cannot be mounted here: " << std::strerror(errno);
    }
    ASSERT_EQ(::umount(dir.absolute("mnt").c_str()), 0) << std::strerror(errno);
  }
  runResult r = dir.run({"verify", "-q", "-e", "ext4", "Hashes-ext4-md5.csv"});
  EXPECT_EQ(r.code, 1) << r.out;
  std::vector<explainedLine> lines = parseExplained(dir.read("Explained-Diffs-Hashes-ext4-md5.csv"));
  expectTiling(lines, diffRanges(dir.read("Changed-Diffs-Hashes-ext4-md5.csv")));
  // The superblock, 1024 bytes into the file system, is among them.
  EXPECT_NE(covering(lines, kPartitionStart + 2, "structure"), nullptr);
  for (const explainedLine& l : lines) EXPECT_NE(l.kind, "content") << l.path << " " << l.start;
  std::string kinds = summaryLine(r.out, "Kinds of change: ");
  EXPECT_TRUE(kinds.starts_with("file system structures")) << kinds;
  EXPECT_EQ(kinds.find("content of"), std::string::npos) << kinds;
}

}  // namespace
