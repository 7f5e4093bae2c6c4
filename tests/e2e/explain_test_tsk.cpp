// verify --explain on Debian's forensics sample images, which no one here
// made: bytes changed in a file's content, in a file's record, in free space
// and before the first partition must be named as such, and every line is
// checked against The Sleuth Kit's own tools (mmls, ifind, ffind, istat,
// blkstat) run on the same image.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <regex>
#include <set>

#include "base/build_info.h"
#include "e2e/explain_samples_tsk.h"
#include "testing/text_lines.h"

namespace {

using line = explainedLine;

constexpr int64_t kGapSector = 100;        // between the table and the partition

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
  // The changed segment spans other files too: each is named (and ifind
  // and ffind agree below), not only the one that changed.
  std::set<std::string> filesInRange;
  for (const auto& [first, last] : ranges) {
    if (first > contentByte / 512 || contentByte / 512 > last) continue;
    for (const line& l : lines) {
      if (l.kind == "content" && first <= l.start && l.end <= last) filesInRange.insert(l.inode);
    }
  }
  EXPECT_GE(filesInRange.size(), 2u);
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

// The CASE/UCO report of verify --explain names every file of the
// Explained- file and relates it to each differing segment it lies in; read
// back by rdflib's SPARQL against the Explained- and diff files.
TEST(Explain, CaseGraphRelatesTheNamedFilesToTheSegmentsTheyLieIn) {
  runDir dir;
  sampleImage img(dir, "ext4");
  ASSERT_EQ(dir.run({"calc", "-s", "2M", "ext4", "md5"}).code, 0);
  int64_t unit = numberAfter(img.tool("fsstat", {}), "Block Size: ");
  int64_t inode = img.inodeOf("pic1/debian.png");
  int64_t block = firstNumberAfter(img.tool("istat", {std::to_string(inode)}), "Direct Blocks:");
  img.flip(kPartitionStart * 512 + block * unit + 7);
  runResult r = dir.run({"verify", "-e", "-r", "v.jsonld", "ext4", "Hashes-ext4-md5.csv"});
  ASSERT_EQ(r.code, 1) << r.out << r.err;
  std::vector<std::pair<int64_t, int64_t>> ranges = diffRanges(dir.read("Diffs-Hashes-ext4-md5.csv"));
  ASSERT_EQ(ranges.size(), 1u);
  int64_t segment = ranges[0].first * 512;
  nlohmann::json explained = nlohmann::json::array();
  for (const line& l : parseExplained(dir.read("Explained-Diffs-Hashes-ext4-md5.csv"))) {
    if (!l.path.empty()) explained.push_back({l.path, segment});
  }
  ASSERT_GE(explained.size(), 2u);
  nlohmann::json expect = {{"image", "ext4"}, {"segmentSize", 2 * 1024 * 1024}, {"tool", "quarnel"},
                           {"version", kProgramVersion}, {"verdict", "Changed: 1 segment differs"},
                           {"digests", {"md5"}}, {"whole", nlohmann::json::array()}, {"changed", {segment}},
                           {"explained", explained}};
  dir.write("v.expect", expect.dump());
  std::string check = std::string(QUARNEL_SOURCE_DIR) + "/tests/reports/check_case_report.py";
  runResult checked = dir.runProgram("/usr/bin/python3", {"python3", check, "v.jsonld", "v.expect"});
  if (checked.code == 77) GTEST_SKIP() << checked.out;
  EXPECT_EQ(checked.code, 0) << checked.out << checked.err;
}

TEST(Explain, NothingDifferentWritesNoExplainedFile) {
  runDir dir;
  dir.write("img.dd", std::string(4 * 1024 * 1024, 'x'));
  ASSERT_EQ(dir.run({"calc", "-s", "2M", "img.dd", "md5"}).code, 0);
  runResult r = dir.run({"verify", "--explain", "img.dd", "Hashes-img.dd-md5.csv"});
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_EQ(r.out.find("explained"), std::string::npos);
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"Diffs-Hashes-img.dd-md5.csv", "Hashes-img.dd-md5.csv", "img.dd"}));
  EXPECT_EQ(dir.read("Diffs-Hashes-img.dd-md5.csv"), "");
}

// An image the library finds no partition table and no file system in is
// one unreadable whole disk, and the summary says so.
TEST(Explain, AnImageWithoutPartitionsIsAWholeDisk) {
  runDir dir;
  dir.write("img.dd", std::string(4 * 1024 * 1024, 'x'));
  ASSERT_EQ(dir.run({"calc", "-s", "2M", "img.dd", "md5"}).code, 0);
  dir.patch("img.dd", 3 * 1024 * 1024, "y");
  runResult r = dir.run({"verify", "-e", "-r", "run.json", "img.dd", "Hashes-img.dd-md5.csv"});
  EXPECT_EQ(r.code, 1) << r.out << r.err;
  EXPECT_NE(r.out.find("\nChanged ranges explained: 0 files, 1 unreadable; see Explained-Diffs-Hashes-img.dd-md5.csv\n"),
            std::string::npos)
      << r.out;
  std::string explained = "startLba,endLba,partition,fstype,kind,path,inode\r\n"
                          "4096,8191,whole disk (no partition table),,unreadable,,\r\n";
  EXPECT_EQ(dir.read("Explained-Diffs-Hashes-img.dd-md5.csv"), explained);
  EXPECT_EQ(dir.read("Diffs-Hashes-img.dd-md5.csv"), "4096,8191\r\n");
  // The report lists the lines and the file among the outputs.
  nlohmann::json result = nlohmann::json::parse(dir.read("run.json"))["result"];
  nlohmann::json row = {{"startLba", 4096}, {"endLba", 8191}, {"partition", "whole disk (no partition table)"},
                        {"fsType", ""}, {"kind", "unreadable"}, {"path", ""}, {"inode", ""}};
  EXPECT_EQ(result["explained"], nlohmann::json::array({row}));
  nlohmann::json output = result["outputs"].back();
  EXPECT_EQ(output["role"], "explained file");
  EXPECT_EQ(output["path"], "Explained-Diffs-Hashes-img.dd-md5.csv");
  EXPECT_EQ(output["size"], explained.size());
  EXPECT_FALSE(dir.exists("Explained-Diffs-Hashes-img.dd-md5.csv.partial"));
}

}  // namespace
