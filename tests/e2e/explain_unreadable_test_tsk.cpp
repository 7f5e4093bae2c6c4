// --explain for the sectors that --bad-sectors=zero reads as zeros: calc
// names them in Explained-<unreadable map>, verify in the Explained- file
// of its diff file. The medium fails under the real binary through the
// failing-disk shim; the oracles are ifind, istat and mmls on the image.
#include <gtest/gtest.h>

#include <cstdlib>

#include "e2e/explain_samples_tsk.h"
#include "e2e/shim_util_posix.h"

namespace {

class ExplainUnreadableSlow : public ::testing::Test {
 protected:
  // quarnel with the image's reads failing at sectors ("S,T").
  runResult run(const std::string& sectors, const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"env",
                                     std::string("LD_PRELOAD=") + QUARNEL_BAD_SECTORS_SHIM,
                                     "QUARNEL_SHIM_FILE=" + dir.absolute("ntfs"),
                                     "QUARNEL_SHIM_SECTORS=" + sectors,
                                     shimSanitizerOption(),
                                     quarnelBinary()};
    argv.insert(argv.end(), args.begin(), args.end());
    return dir.runProgram("/usr/bin/env", argv);
  }

  // The bad sectors: one in the gap before the partition, one in the
  // first cluster of /pic1/debian.png; and the lines that must name them.
  void SetUp() override {
    std::string inode = std::to_string(numbersIn(img.tool("ifind", {"-n", "pic1/debian.png"})).at(0));
    int64_t cluster = firstNumberAfter(img.tool("istat", {inode}), "$DATA (128-2)");
    int64_t clusterSize = numberAfter(img.tool("fsstat", {}), "Cluster Size: ");
    fileSector = kPartitionStart + cluster * clusterSize / 512 + 1;
    std::vector<std::pair<int64_t, std::string>> parts = mmlsPartitions(img.tool("mmls", {}, -1));
    ASSERT_EQ(parts.size(), 1u);
    std::string s = std::to_string(fileSector);
    expected = "startLba,endLba,partition,fstype,kind,path,inode\r\n"
               "100,100,,,unpartitioned,,\r\n" +
               s + "," + s + ",\"" + parts[0].second + "\",ntfs,content,/pic1/debian.png," + inode + "\r\n";
    bad = "100," + s;
  }

  runDir dir;
  sampleImage img{dir, "ntfs"};
  int64_t fileSector = 0;
  std::string bad;
  std::string expected;
};

TEST_F(ExplainUnreadableSlow, CalcNamesWhatItsUnreadableSectorsHold) {
  runResult r = run(bad, {"calc", "-s", "2M", "-b", "zero", "-e", "-l", "case.log", "ntfs", "md5"});
  EXPECT_EQ(r.code, 3) << r.out << r.err;
  EXPECT_EQ(dir.read("Unreadable-ntfs.csv"), "100,100\r\n" + std::to_string(fileSector) + "," +
                                                 std::to_string(fileSector) + "\r\n");
  EXPECT_EQ(dir.read("Explained-Unreadable-ntfs.csv"), expected);
  EXPECT_NE(r.out.find("\nUnreadable ranges explained: 1 file, 1 outside partitions; see "
                       "Explained-Unreadable-ntfs.csv\n"),
            std::string::npos)
      << r.out;
  EXPECT_FALSE(dir.exists("Explained-Unreadable-ntfs.csv.partial"));
  std::string log = dir.read("case.log");
  EXPECT_NE(log.find("Explained-Unreadable-ntfs.csv"), std::string::npos) << log;
  EXPECT_NE(log.find("content, /pic1/debian.png, inode"), std::string::npos) << log;
}

TEST_F(ExplainUnreadableSlow, VerifyNamesTheUnreadableSectorsNotTheirWholeSegments) {
  ASSERT_EQ(dir.run({"calc", "-s", "2M", "ntfs", "md5"}).code, 0);
  runResult r = run(bad, {"verify", "-b", "zero", "-e", "ntfs", "Hashes-ntfs-md5.csv"});
  EXPECT_EQ(r.code, 2) << r.out << r.err;
  EXPECT_EQ(dir.read("Explained-Diffs-Hashes-ntfs-md5.csv"), expected);
  EXPECT_NE(r.out.find("\nChanged ranges explained: 1 file, 1 outside partitions; see "
                       "Explained-Diffs-Hashes-ntfs-md5.csv\n"),
            std::string::npos)
      << r.out;
}

// Without zero nothing is read as zeros: calc has nothing to explain and
// says so before anything is read.
TEST_F(ExplainUnreadableSlow, CalcRefusesExplainWithoutZero) {
  runResult r = dir.run({"calc", "-e", "ntfs", "md5"});
  EXPECT_EQ(r.code, 255);
  EXPECT_EQ(r.out, "./quarnel: error: --explain for calc needs --bad-sectors=zero.\n");
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"ntfs"}));
}

}  // namespace
