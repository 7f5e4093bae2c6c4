// verify --explain on Debian's forensics sample images, which no one here
// made: bytes changed in a file's content, in a file's record, in free space
// and before the first partition must be named as such, and every line is
// checked against The Sleuth Kit's own tools (mmls, ifind, ffind, istat,
// blkstat) run on the same image.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <set>

#include "e2e/run_util.h"
#include "testing/text_lines.h"

namespace {

constexpr int64_t kPartitionStart = 2048;  // every sample's partition
constexpr int64_t kGapSector = 100;        // between the table and the partition

struct line {
  int64_t start = 0;
  int64_t end = 0;
  std::string partition, fstype, kind, path, inode;
};

// The fields of one Explained- line; quoted fields hold commas but no quote.
std::vector<std::string> fieldsOf(const std::string& text) {
  std::vector<std::string> fields;
  std::regex field("(\"[^\"]*\"|[^,]*)(,|$)");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), field); it != std::sregex_iterator(); ++it) {
    std::string f = (*it)[1];
    if (!f.empty() && f[0] == '"') f = f.substr(1, f.size() - 2);
    fields.push_back(f);
    if ((*it)[2].length() == 0) break;
  }
  return fields;
}

std::vector<line> parseExplained(const std::string& text) {
  std::vector<line> lines;
  std::vector<std::string> rows = linesOf(text);
  EXPECT_EQ(rows.at(0), "startLba,endLba,partition,fstype,kind,path,inode\r");
  for (size_t i = 1; i < rows.size(); i++) {
    std::string row = rows[i].substr(0, rows[i].find('\r'));
    std::vector<std::string> f = fieldsOf(row);
    EXPECT_EQ(f.size(), 7u) << row;
    if (f.size() != 7) continue;
    lines.push_back({std::stoll(f[0]), std::stoll(f[1]), f[2], f[3], f[4], f[5], f[6]});
  }
  return lines;
}

std::vector<int64_t> numbersIn(const std::string& text) {
  std::vector<int64_t> numbers;
  std::regex number("[0-9]+");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), number); it != std::sregex_iterator(); ++it) {
    numbers.push_back(std::stoll(it->str()));
  }
  return numbers;
}

// The first number after the line that matches header, in a tool's output.
int64_t firstNumberAfter(const std::string& text, const std::string& header) {
  size_t at = text.find(header);
  EXPECT_NE(at, std::string::npos) << header << " not in:\n" << text;
  size_t next = text.find('\n', at);
  return numbersIn(text.substr(next + 1)).at(0);
}

int64_t numberAfter(const std::string& text, const std::string& label) {
  size_t at = text.find(label);
  EXPECT_NE(at, std::string::npos) << label << " not in:\n" << text;
  return numbersIn(text.substr(at + label.size())).at(0);
}

class sampleImage {
 public:
  sampleImage(const runDir& dir, const std::string& name) : dir_(dir), name_(name) {
    // Through the shell: the image goes to its file, not through a pipe.
    runResult r = dir.runProgram("/bin/sh", {"sh", "-c", "xz -dc /usr/share/forensics-samples/fs." + name + ".xz >" + name});
    EXPECT_EQ(r.code, 0) << r.err;
  }
  const std::string& name() const { return name_; }

  // A sleuthkit tool on the file system at offset (in sectors).
  std::string tool(const std::string& program, std::vector<std::string> args, int64_t offset = kPartitionStart) const {
    std::vector<std::string> argv = {program};
    if (offset >= 0) argv.insert(argv.end(), {"-o", std::to_string(offset)});
    argv.push_back(name_);
    argv.insert(argv.end(), args.begin(), args.end());
    return dir_.runProgram("/usr/bin/" + program, argv).out;
  }
  int64_t inodeOf(const std::string& path) const { return numbersIn(tool("ifind", {"-n", path})).at(0); }
  std::string bytes(int64_t offset, int64_t length) const {
    std::ifstream in(dir_.absolute(name_), std::ios::binary);
    in.seekg(offset);
    std::string b(length, '\0');
    in.read(b.data(), length);
    return b;
  }
  void flip(int64_t offset) const {
    std::ifstream in(dir_.absolute(name_), std::ios::binary);
    in.seekg(offset);
    char b = static_cast<char>(in.get() ^ 0x5a);
    dir_.patch(name_, offset, std::string(1, b));
  }

 private:
  const runDir& dir_;
  std::string name_;
};

// One sample file system and where its things are, learnt from the tools.
struct sampleCase {
  const char* image;
  const char* fstype;
  const char* contentFile;   // its first block gets a changed byte
  const char* recordFile;    // its record gets a changed byte
  const char* unitLabel;     // fsstat's label of the unit that istat, ifind and blkstat count in
  const char* blocksHeader;  // istat's header of the file's list of units
};

void PrintTo(const sampleCase& c, std::ostream* os) { *os << c.image; }

int64_t unitSize(const sampleImage& img, const sampleCase& c) {
  if (std::string(c.unitLabel).empty()) return 512;
  return numberAfter(img.tool("fsstat", {}), c.unitLabel);
}

// The record's byte that is changed, placed as each file system's layout
// puts it, from the tools' figures: the MFT entry's creation time, the
// inode's access time, the FAT entry's write time, the exFAT file entry's
// creation time (found before the file's name entry in the root directory).
int64_t recordByte(const sampleImage& img, const sampleCase& c, int64_t inode) {
  std::string fs = c.fstype;
  int64_t base = kPartitionStart * 512;
  std::string fsstat = img.tool("fsstat", {});
  if (fs == "ntfs") {
    int64_t mft = firstNumberAfter(img.tool("istat", {"0"}), "$DATA (128-1)");
    return base + mft * numberAfter(fsstat, "Cluster Size: ") + inode * numberAfter(fsstat, "Size of MFT Entries: ") +
           0x52;
  }
  if (fs == "ext4") {
    EXPECT_LE(inode, numberAfter(fsstat, "Inodes per group: "));  // in group 0
    return base + numberAfter(fsstat, "Inode Table: ") * numberAfter(fsstat, "Block Size: ") +
           (inode - 1) * numberAfter(fsstat, "Inode Size: ") + 8;
  }
  int64_t root = base + firstNumberAfter(img.tool("istat", {"2"}), "Sectors:") * 512;
  std::string dir = img.bytes(root, 8 * 512);
  if (fs == "fat32") return root + static_cast<int64_t>(dir.find("AUDIO1     ")) + 0x16;
  std::string utf16 = std::string("a\0u\0d\0i\0o\0001\0", 12);
  return root + static_cast<int64_t>(dir.find(utf16)) - 2 - 64 + 8;
}

// The last unit that blkls lists as free ("addr|f" lines).
int64_t unallocatedUnit(const sampleImage& img) {
  std::vector<std::string> rows = linesOf(img.tool("blkls", {"-l", "-A"}));
  EXPECT_GT(rows.size(), 3u);
  return numbersIn(rows.back()).at(0);
}

const line* covering(const std::vector<line>& lines, int64_t sector, const std::string& kind,
                     const std::string& inode = "") {
  for (const line& l : lines) {
    if (l.start <= sector && sector <= l.end && l.kind == kind && (inode.empty() || l.inode == inode)) return &l;
  }
  return nullptr;
}

std::vector<std::pair<int64_t, int64_t>> diffRanges(const std::string& text) {
  std::vector<std::pair<int64_t, int64_t>> ranges;
  for (const std::string& row : linesOf(text)) {
    std::vector<int64_t> n = numbersIn(row);
    ranges.push_back({n.at(0), n.at(1)});
  }
  return ranges;
}

// Every sector of every differing range has a line, and no line lies
// outside them.
void expectTiling(const std::vector<line>& lines, const std::vector<std::pair<int64_t, int64_t>>& ranges) {
  for (const auto& [first, last] : ranges) {
    for (int64_t s = first; s <= last; s++) {
      bool named = false;
      for (const line& l : lines) named = named || (l.start <= s && s <= l.end);
      ASSERT_TRUE(named) << "sector " << s;
    }
  }
  for (const line& l : lines) {
    bool inside = false;
    for (const auto& [first, last] : ranges) inside = inside || (first <= l.start && l.end <= last);
    EXPECT_TRUE(inside) << l.start << "-" << l.end;
  }
}

// The tools' view of every file line and every free space line.
void expectToolsAgree(const sampleImage& img, const std::vector<line>& lines, int64_t unit, const std::string& fstype,
                      const std::string& blocksHeader) {
  std::set<std::string> asked;  // each tool is slow to start: one look per file
  for (const line& l : lines) {
    if (!asked.insert(l.kind + "/" + l.inode).second) continue;
    int64_t first = ((l.start - kPartitionStart) * 512 + unit - 1) / unit;  // a unit wholly inside
    if ((first + 1) * unit > (l.end - kPartitionStart + 1) * 512) continue;
    if (l.kind == "content") {
      EXPECT_EQ(img.tool("ifind", {"-d", std::to_string(first)}).substr(0, l.inode.size() + 1),
                l.inode + (fstype == "ntfs" ? "-" : "\n"))
          << l.path;
      EXPECT_EQ(linesOf(img.tool("ffind", {l.inode})).at(0), l.path);
    }
    // ifind names no file for slack of FAT and exFAT: istat lists the
    // unit, or (exFAT) the file's last unit just before it.
    if (l.kind == "slack") {
      std::string istat = img.tool("istat", {l.inode});
      std::vector<int64_t> units = numbersIn(istat.substr(istat.find(blocksHeader)));
      int64_t start = (l.start - kPartitionStart) * 512 / unit;
      bool listed = std::find(units.begin(), units.end(), start) != units.end() ||
                    std::find(units.begin(), units.end(), start - 1) != units.end();
      EXPECT_TRUE(listed) << l.path << " " << l.start;
    }
    if (l.kind == "unallocated" && l.end <= kPartitionStart + 100352 - 1) {
      EXPECT_NE(img.tool("blkstat", {std::to_string(first)}).find("Not Allocated"), std::string::npos) << l.start;
    }
  }
}

class ExplainSampleSlow : public ::testing::TestWithParam<sampleCase> {};

TEST_P(ExplainSampleSlow, NamesTheChangedFileRecordFreeSpaceAndGap) {
  const sampleCase& c = GetParam();
  runDir dir;
  sampleImage img(dir, c.image);
  ASSERT_EQ(dir.run({"calc", "-s", "2M", c.image, "md5"}).code, 0);
  int64_t unit = unitSize(img, c);
  int64_t base = kPartitionStart * 512;

  int64_t contentInode = img.inodeOf(c.contentFile);
  int64_t contentUnit = firstNumberAfter(img.tool("istat", {std::to_string(contentInode)}), c.blocksHeader);
  int64_t contentByte = base + contentUnit * unit + 7;
  int64_t recordInode = img.inodeOf(c.recordFile);
  int64_t recordAt = recordByte(img, c, recordInode);
  int64_t freeByte = base + unallocatedUnit(img) * unit + 3;
  std::string recordBefore = img.tool("istat", {std::to_string(recordInode)});
  for (int64_t at : {contentByte, recordAt, freeByte, kGapSector * 512 + 3}) img.flip(at);
  // The oracle that the changed byte is the record's: the tool reads it.
  ASSERT_NE(img.tool("istat", {std::to_string(recordInode)}), recordBefore);

  std::string hashes = std::string("Hashes-") + c.image + "-md5.csv";
  runResult r = dir.run({"verify", "-e", c.image, hashes});
  std::string diffs = dir.read("Diffs-" + hashes);
  std::vector<std::pair<int64_t, int64_t>> ranges = diffRanges(diffs);
  EXPECT_EQ(r.code, static_cast<int>(ranges.size())) << r.out << r.err;
  std::string explainedName = "Explained-Diffs-" + hashes;
  EXPECT_NE(r.out.find("; see " + explainedName + "\n"), std::string::npos) << r.out;
  std::vector<line> lines = parseExplained(dir.read(explainedName));
  expectTiling(lines, ranges);

  const line* content = covering(lines, contentByte / 512, "content");
  ASSERT_NE(content, nullptr);
  EXPECT_EQ(content->path, std::string("/") + c.contentFile);
  EXPECT_EQ(content->inode, std::to_string(contentInode));
  EXPECT_EQ(content->fstype, c.fstype);
  std::string mmls = img.tool("mmls", {}, -1);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(mmls, m, std::regex("0000002048   [0-9]+   ([0-9]+)   (.*)\n")));
  EXPECT_EQ(content->partition, m[2].str() + " at sector 2048, " + std::to_string(std::stoll(m[1])) + " sectors");

  const line* record = covering(lines, recordAt / 512, "metadata", std::to_string(recordInode));
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->path, std::string("/") + c.recordFile);
  EXPECT_EQ(record->inode, std::to_string(recordInode));
  EXPECT_NE(covering(lines, freeByte / 512, "unallocated"), nullptr);
  EXPECT_EQ(covering(lines, freeByte / 512, "content"), nullptr);
  const line* gap = covering(lines, kGapSector, "unpartitioned");
  ASSERT_NE(gap, nullptr);
  EXPECT_EQ(gap->partition, "");
  const line* table = covering(lines, 0, "partition table");
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->partition, "Primary Table (#0) at sector 0, 1 sectors");
  expectToolsAgree(img, lines, unit, c.fstype, c.blocksHeader);
  EXPECT_EQ(dir.read("Diffs-" + hashes), diffs);
}

INSTANTIATE_TEST_SUITE_P(
    Samples, ExplainSampleSlow,
    ::testing::Values(
        sampleCase{"ntfs", "ntfs", "pic1/debian.png", "pic1/debian.ppm", "Cluster Size: ", "$DATA (128-2)"},
        sampleCase{"ext4", "ext4", "pic1/debian.png", "audio1/debian.ogg", "Block Size: ", "Direct Blocks:"},
        sampleCase{"vfat", "fat32", "pic1/debian.png", "audio1", "", "Sectors:"},
        sampleCase{"exfat", "exfat", "pic1/debian.png", "audio1", "", "Sectors:"}),
    [](const ::testing::TestParamInfo<sampleCase>& info) { return std::string(info.param.image); });

}  // namespace

namespace {

// Four partitions, the first of a file system the library does not read;
// the fourth's NTFS boot sector zeroed: each gives its unreadable lines and
// the others are explained all the same. A range across the boundary of
// the second and third partitions names both.
TEST(ExplainSlow, SeveralPartitionsADamagedOneAndARangeAcrossABoundary) {
  runDir dir;
  sampleImage img(dir, "multiple");
  ASSERT_EQ(dir.run({"calc", "-s", "2M", "multiple", "md5"}).code, 0);
  std::string mmls = img.tool("mmls", {}, -1);
  std::vector<std::pair<int64_t, std::string>> parts;  // start sector, name
  std::regex entry("  ([0-9]{10})   [0-9]{10}   ([0-9]{10})   (.*)\n");
  for (auto it = std::sregex_iterator(mmls.begin(), mmls.end(), entry); it != std::sregex_iterator(); ++it) {
    if ((*it)[3].str().find("0x") == std::string::npos) continue;
    int64_t start = std::stoll((*it)[1]);
    parts.push_back({start, (*it)[3].str() + " at sector " + std::to_string(start) + ", " +
                                std::to_string(std::stoll((*it)[2])) + " sectors"});
  }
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

TEST(Explain, NothingDifferentWritesNoExplainedFile) {
  runDir dir;
  dir.write("img.dd", std::string(4 * 1024 * 1024, 'x'));
  ASSERT_EQ(dir.run({"calc", "-s", "2M", "img.dd", "md5"}).code, 0);
  runResult r = dir.run({"verify", "--explain", "img.dd", "Hashes-img.dd-md5.csv"});
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_EQ(r.out.find("explained"), std::string::npos);
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"Hashes-img.dd-md5.csv", "img.dd"}));
}

// An image the library finds no partition table and no file system in is
// one unreadable whole disk, and the summary says so.
TEST(Explain, AnImageWithoutPartitionsIsAWholeDisk) {
  runDir dir;
  dir.write("img.dd", std::string(4 * 1024 * 1024, 'x'));
  ASSERT_EQ(dir.run({"calc", "-s", "2M", "img.dd", "md5"}).code, 0);
  dir.patch("img.dd", 3 * 1024 * 1024, "y");
  runResult r = dir.run({"verify", "-e", "img.dd", "Hashes-img.dd-md5.csv"});
  EXPECT_EQ(r.code, 1) << r.out << r.err;
  EXPECT_NE(r.out.find("\nChanged ranges explained: 0 files, 1 unreadable; see Explained-Diffs-Hashes-img.dd-md5.csv\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(dir.read("Explained-Diffs-Hashes-img.dd-md5.csv"),
            "startLba,endLba,partition,fstype,kind,path,inode\r\n"
            "4096,8191,whole disk (no partition table),,unreadable,,\r\n");
  EXPECT_EQ(dir.read("Diffs-Hashes-img.dd-md5.csv"), "4096,8191\r\n");
}

}  // namespace
