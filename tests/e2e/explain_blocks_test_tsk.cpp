// verify --explain with a block map on Debian's forensics sample images at
// the default segment size, where one segment holds the whole image: a
// changed byte in a file's content, in a file's record and in free space is
// explained as that file, that record and free space, not as every file of
// the segment, each named as The Sleuth Kit's own tools (ifind, ffind,
// istat, fsstat) name it. A changed structure is named as fsstat lays the
// file system out, and a mount and unmount of an ext4 copy between calc and
// verify reads as those structures changed, no file.
#include <gtest/gtest.h>

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <regex>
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

// The multi-partition sample: one changed byte inside /debian_logo.jpg of
// each file system, at the default segment size (one segment) and 64 KiB
// blocks. Every line of the explanation names what the tools find in that
// one block: the file at the byte, the other files and free space the block
// also holds, each as ifind and blkstat place them. Where the file's
// clusters begin the block (NTFS, 4 KiB clusters) that is at most three
// lines: the file, its slack, free space. Where the block holds more small
// files and structures (ext4 of 1 KiB blocks, exFAT), every one of them is
// a line, since any of its bytes may be the one that changed.
struct multiCase {
  const char* fsType;        // as fsstat names it
  const char* unitLabel;     // fsstat's label of the library's block size
  const char* blocksHeader;  // the line of istat after which the file's first block follows
  size_t maxLines;           // 0: as many as the block holds
};

// The first name ffind gives inode, with one leading slash (it gives two on
// NTFS).
std::string ffindPath(const sampleImage& img, const std::string& inode, int64_t offset) {
  std::vector<std::string> names = linesOf(img.tool("ffind", {inode}, offset));
  if (names.empty()) return "<none>";
  std::string name = names.at(0);
  while (name.starts_with("//")) name.erase(0, 1);
  return name;
}

class ExplainMultipleSlow : public ::testing::TestWithParam<multiCase> {};

TEST_P(ExplainMultipleSlow, AByteInAFileIsExplainedAsThatFileAndWhatShareItsBlock) {
  const multiCase& c = GetParam();
  runDir dir;
  sampleImage img(dir, "multiple");
  ASSERT_EQ(dir.run({"calc", "--blocks", "-q", "multiple", "md5"}).code, 0);
  int64_t offset = -1;
  std::string fsstat;
  for (const auto& [start, name] : mmlsPartitions(img.tool("mmls", {}, -1))) {
    std::string stat = img.tool("fsstat", {}, start);
    if (stat.find("File System Type: " + std::string(c.fsType) + "\n") == std::string::npos) continue;
    offset = start;
    fsstat = stat;
  }
  ASSERT_GE(offset, 0) << "no " << c.fsType << " partition";
  int64_t unit = numberAfter(fsstat, c.unitLabel);
  std::string inode = std::to_string(numbersIn(img.tool("ifind", {"-n", "/debian_logo.jpg"}, offset)).at(0));
  int64_t byte = offset * 512 + firstNumberAfter(img.tool("istat", {inode}, offset), c.blocksHeader) * unit + 7;
  img.flip(byte);

  runResult r = dir.run({"verify", "-q", "-e", "multiple", "Hashes-multiple-md5.csv"});
  EXPECT_EQ(r.code, 1) << r.out;
  std::vector<std::pair<int64_t, int64_t>> changed = diffRanges(dir.read("Changed-Diffs-Hashes-multiple-md5.csv"));
  ASSERT_EQ(changed, (std::vector<std::pair<int64_t, int64_t>>{blockOf(byte)}));
  std::vector<explainedLine> lines = parseExplained(dir.read("Explained-Diffs-Hashes-multiple-md5.csv"));
  expectTiling(lines, changed);
  const explainedLine* file = covering(lines, byte / 512, "content");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->path, "/debian_logo.jpg");
  EXPECT_EQ(file->inode, inode);
  if (c.maxLines > 0) {
    EXPECT_LE(lines.size(), c.maxLines);
  }
  for (const explainedLine& l : lines) {
    SCOPED_TRACE(l.kind + " " + l.path + " at " + std::to_string(l.start));
    std::string at = std::to_string((l.start - offset) * 512 / unit);
    // Slack: the file's last sector of content lies just before it.
    std::string owner = std::to_string((l.start - (l.kind == "slack" ? 1 : 0) - offset) * 512 / unit);
    if (l.kind == "content" || l.kind == "slack") {
      std::vector<int64_t> found = numbersIn(img.tool("ifind", {"-d", owner}, offset));
      EXPECT_EQ(found.empty() ? -1 : found[0], std::stoll(l.inode));
    }
    if (l.kind == "content" || l.kind == "slack" || l.kind == "metadata") {
      if (l.path != "/") {
        EXPECT_EQ(ffindPath(img, l.inode, offset), l.path);
      }
    } else if (l.kind == "unallocated") {
      EXPECT_NE(img.tool("blkstat", {at}, offset).find("Not Allocated"), std::string::npos);
    } else {
      EXPECT_EQ(l.kind, "structure");
      EXPECT_FALSE(l.path.empty()) << "a structure the library names or lays out has its name";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(FileSystems, ExplainMultipleSlow,
                         ::testing::Values(multiCase{"NTFS", "Cluster Size: ", "$DATA", 3},
                                           multiCase{"exFAT", "Sector Size: ", "Sectors:", 0},
                                           multiCase{"Ext4", "Block Size: ", "Direct Blocks:", 0}),
                         [](const ::testing::TestParamInfo<multiCase>& info) { return std::string(info.param.fsType); });

// The areas fsstat lays out for an ext file system: the blocks before the
// groups, then each group's, by fsstat's label and group.
struct fsstatArea {
  int64_t first = 0;
  int64_t last = 0;
  std::string label;
  int64_t group = -1;  // -1: before the groups
};

std::vector<fsstatArea> fsstatAreas(const std::string& fsstat) {
  std::vector<fsstatArea> areas;
  int64_t before = numberAfter(fsstat, "Reserved Blocks Before Block Groups: ");
  if (before > 0) areas.push_back({0, before - 1, "Reserved Blocks Before Block Groups", -1});
  std::regex group("^Group: ([0-9]+):");
  std::regex area("^    ([A-Za-z ]+): ([0-9]+) - ([0-9]+)");
  int64_t current = -1;
  for (const std::string& line : linesOf(fsstat)) {
    std::smatch m;
    if (std::regex_search(line, m, group)) current = std::stoll(m[1]);
    if (current >= 0 && std::regex_search(line, m, area)) {
      areas.push_back({std::stoll(m[2]), std::stoll(m[3]), m[1], current});
    }
  }
  return areas;
}

// The structure names and the fsstat areas they stand for: the first
// group's, or another's.
struct structureName {
  std::string name;
  std::string label;
  bool firstGroup;  // only in group 0 (or before the groups); else only in the others
  bool anyGroup;
};

const structureName kStructureNames[] = {
    {"boot block", "Reserved Blocks Before Block Groups", true, false},
    {"superblock", "Super Block", true, false},
    {"superblock copy", "Super Block", false, false},
    {"group descriptors", "Group Descriptor Table", true, false},
    {"group descriptors copy", "Group Descriptor Table", false, false},
    {"reserved group descriptors", "Group Descriptor Growth Blocks", false, true},
    {"block bitmap", "Data bitmap", false, true},
    {"inode bitmap", "Inode bitmap", false, true},
    {"inode table", "Inode Table", false, true},
};

// Every structure line named after the layout lies in an fsstat area of
// that name's label (and group); the journal line names fsstat's journal
// inode, whose block ifind finds there; no structure line is left unnamed.
void expectStructuresAsFsstatLaysThemOut(const std::vector<explainedLine>& lines, const sampleImage& img) {
  std::string fsstat = img.tool("fsstat", {});
  int64_t unit = numberAfter(fsstat, "Block Size: ");
  std::vector<fsstatArea> areas = fsstatAreas(fsstat);
  std::string journal = std::to_string(numberAfter(fsstat, "Journal Inode: "));
  for (const explainedLine& l : lines) {
    if (l.kind != "structure") continue;
    SCOPED_TRACE(l.path + " at " + std::to_string(l.start));
    if (l.path == "journal") {
      EXPECT_EQ(l.inode, journal);
      int64_t block = (l.start - kPartitionStart) * 512 / unit;
      EXPECT_EQ(img.tool("ifind", {"-d", std::to_string(block)}), journal + "\n") << "the journal's own block";
      continue;
    }
    const structureName* named = nullptr;
    for (const structureName& n : kStructureNames) named = n.name == l.path ? &n : named;
    ASSERT_NE(named, nullptr) << "a structure line names no area of the layout";
    int64_t firstBlock = (l.start - kPartitionStart) * 512 / unit;
    int64_t lastBlock = (l.end - kPartitionStart) * 512 / unit;
    bool inArea = false;
    for (const fsstatArea& a : areas) {
      bool groupFits = named->anyGroup || (named->firstGroup == (a.group <= 0));
      inArea |= a.label == named->label && groupFits && a.first <= firstBlock && lastBlock <= a.last;
    }
    EXPECT_TRUE(inArea);
  }
}

TEST(ExplainBlocksSlow, AStructureByteIsNamedAsTheLibraryLaysTheFileSystemOut) {
  runDir dir;
  sampleImage img(dir, "ext4");
  ASSERT_EQ(dir.run({"calc", "--blocks", "-q", "ext4", "md5"}).code, 0);
  std::string fsstat = img.tool("fsstat", {});
  int64_t unit = numberAfter(fsstat, "Block Size: ");
  int64_t base = kPartitionStart * 512;
  std::vector<fsstatArea> areas = fsstatAreas(fsstat);
  // The second group's inode table: inodes no file has.
  const fsstatArea* table = nullptr;
  for (const fsstatArea& a : areas) table = !table && a.group == 1 && a.label == "Inode Table" ? &a : table;
  ASSERT_NE(table, nullptr);
  struct place {
    int64_t byte;
    std::string name;
  };
  const place places[] = {
      {base + 1024 + 12, "superblock"},
      {base + (table->first + 3) * unit + 5, "inode table"},
  };
  for (const place& p : places) img.flip(p.byte);

  runResult r = dir.run({"verify", "-q", "-e", "ext4", "Hashes-ext4-md5.csv"});
  EXPECT_EQ(r.code, 1) << r.out;
  std::vector<explainedLine> lines = parseExplained(dir.read("Explained-Diffs-Hashes-ext4-md5.csv"));
  expectTiling(lines, diffRanges(dir.read("Changed-Diffs-Hashes-ext4-md5.csv")));
  for (const place& p : places) {
    const explainedLine* line = covering(lines, p.byte / 512, "structure");
    ASSERT_NE(line, nullptr) << p.name;
    EXPECT_EQ(line->path, p.name);
  }
  expectStructuresAsFsstatLaysThemOut(lines, img);
  std::string kinds = summaryLine(r.out, "Kinds of change: ");
  for (const place& p : places) EXPECT_NE(kinds.find(p.name), std::string::npos) << kinds;
}

// Mounted read-write and unmounted untouched: the kernel writes the
// superblock and the journal, and the explanation says so, naming them as
// fsstat lays them out and naming no file.
TEST(ExplainBlocksSlow, AMountAndUnmountReadsAsFileSystemStructuresChanged) {
  runDir dir;
  sampleImage img(dir, "ext4");
  ASSERT_EQ(dir.run({"calc", "--blocks", "-q", "ext4", "md5"}).code, 0);
  {
    // The file system's own device, from its partition's start: no partition
    // scan needed, which a system without udev may not show.
    loopDevice loop(dir.absolute("ext4"), {.offset = kPartitionStart * 512});
    if (loop.path().empty()) GTEST_SKIP() << loop.skipReason();
    dir.makeDir("mnt");
    if (::mount(loop.path().c_str(), dir.absolute("mnt").c_str(), "ext4", 0, nullptr) != 0) {
      GTEST_SKIP() << "ext4 cannot be mounted here: " << std::strerror(errno);
    }
    ASSERT_EQ(::umount(dir.absolute("mnt").c_str()), 0) << std::strerror(errno);
  }
  runResult r = dir.run({"verify", "-q", "-e", "ext4", "Hashes-ext4-md5.csv"});
  EXPECT_EQ(r.code, 1) << r.out;
  std::vector<explainedLine> lines = parseExplained(dir.read("Explained-Diffs-Hashes-ext4-md5.csv"));
  expectTiling(lines, diffRanges(dir.read("Changed-Diffs-Hashes-ext4-md5.csv")));
  // The superblock, 1024 bytes into the file system, is among them.
  const explainedLine* superblock = covering(lines, kPartitionStart + 2, "structure");
  ASSERT_NE(superblock, nullptr);
  EXPECT_EQ(superblock->path, "superblock");
  for (const explainedLine& l : lines) {
    EXPECT_TRUE(l.kind == "structure" || l.kind == "unallocated") << l.kind << " " << l.path << " " << l.start;
  }
  expectStructuresAsFsstatLaysThemOut(lines, img);
  std::string kinds = summaryLine(r.out, "Kinds of change: ");
  EXPECT_TRUE(kinds.starts_with("file system structures: ")) << kinds;
  for (const char* name : {"superblock", "journal"}) EXPECT_NE(kinds.find(name), std::string::npos) << kinds;
  EXPECT_EQ(kinds.find("unnamed"), std::string::npos) << kinds;
  EXPECT_EQ(kinds.find("content of"), std::string::npos) << kinds;
}

}  // namespace
