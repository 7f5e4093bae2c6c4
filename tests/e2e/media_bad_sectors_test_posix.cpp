// --media with --bad-sectors: a damaged EWF chunk and a bad sector in a
// part of a split image are unreadable sectors of the disk read, which
// stop names and zero reads as zeros and maps. The oracles are the field's
// own tools: ewfverify names the chunk's sectors and ewfexport -w writes
// the disk with them zeroed; the split part fails under the failing-disk
// shim of tests/shim.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

#include "e2e/run_util.h"
#include "e2e/shim_util_posix.h"
#include "testing/sample_digests.h"

namespace {

constexpr int64_t MiB = 1024 * 1024;

void sh(const runDir& dir, const std::string& command) {
  runResult r = dir.runProgram("/bin/sh", {"sh", "-c", command});
  ASSERT_EQ(r.code, 0) << command << "\n" << r.out << r.err;
}

std::string sectorText(int64_t first, int64_t last) {
  return std::to_string(first) + (first == last ? "" : "-" + std::to_string(last));
}

// An E01 of 7 MiB of data with one byte flipped inside a compressed chunk
// of 64 sectors; ewfverify's list of damaged sectors and ewfexport's image
// with those sectors zeroed.
class DamagedEwf : public ::testing::Test {
 protected:
  void SetUp() override {
    disk_ = sampleBytes(7 * MiB, 3);
    dir_.write("disk.raw", disk_);
    ASSERT_EQ(dir_.run({"calc", "disk.raw", "md5", "-s", "2M"}).code, 0);
    sh(dir_, "ewfacquire -u -q -c best -b 64 -t ev disk.raw");
    std::string e01 = dir_.read("ev.E01");
    size_t inside = e01.find("sectors") + 76 + 40 * 32768;
    dir_.patch("ev.E01", static_cast<int64_t>(inside), std::string(1, static_cast<char>(e01[inside] ^ 0x01)));
    sh(dir_, "ewfverify -q ev.E01 >verified.txt 2>&1; ewfexport -u -q -f raw -w -t zeroed ev.E01 >/dev/null 2>&1");
    std::smatch m;
    std::string verified = dir_.read("verified.txt");
    ASSERT_TRUE(std::regex_search(verified, m, std::regex("at sector\\(s\\): ([0-9]+) - ([0-9]+) \\(number: 64\\)")))
        << verified;
    first_ = std::stoll(m[1]);
    last_ = std::stoll(m[2]);
    zeroed_ = dir_.read("zeroed.raw");
    ASSERT_EQ(zeroed_.size(), disk_.size());
    ASSERT_NE(zeroed_, disk_);
  }

  int64_t segmentStart() const { return first_ / 4096 * 4096; }

  runDir dir_;
  std::string disk_;
  std::string zeroed_;
  int64_t first_ = 0;
  int64_t last_ = 0;
};

TEST_F(DamagedEwf, CalcZeroDigestsTheChunkAsZerosAndMapsItsSectors) {
  // --whole reads with one reader only.
  for (const char* jobs : {"1", "0"}) {
    SCOPED_TRACE(jobs);
    bool whole = std::string(jobs) == "1";
    std::vector<std::string> args = {"calc", "ev.E01", "md5", "-m", "-s", "2M", "-j", jobs, "-b", "zero"};
    if (whole) args.push_back("-w");
    runResult r = dir_.run(args);
    EXPECT_EQ(r.code, 3) << r.out << r.err;
    EXPECT_EQ(dir_.read("Hashes-ev.E01-md5.csv"), expectedHashFile("md5", zeroed_, 2 * MiB));
    EXPECT_EQ(dir_.read("Unreadable-ev.E01.csv"), std::to_string(first_) + "," + std::to_string(last_) + "\r\n");
    EXPECT_NE(r.out.find("\nUnreadable sectors: 64 in 1 ranges, read as zeros; listed in Unreadable-ev.E01.csv"),
              std::string::npos)
        << r.out;
    if (!whole) continue;
    EXPECT_NE(r.out.find("Whole image md5: " + hexDigest("md5", zeroed_)), std::string::npos) << r.out;
    // The stored digest is the undamaged disk's: the zero-filled one differs.
    EXPECT_NE(r.out.find("stored md5 differs: stored " + hexDigest("md5", disk_) + ", computed " +
                         hexDigest("md5", zeroed_)),
              std::string::npos)
        << r.out;
  }
}

TEST_F(DamagedEwf, VerifyZeroNeverPassesTheChunksSegmentAndStopNamesItsFirstSector) {
  for (const char* jobs : {"1", "0"}) {
    SCOPED_TRACE(jobs);
    runResult r = dir_.run({"verify", "-m", "ev.E01", "Hashes-disk.raw-md5.csv", "-j", jobs, "-b", "zero"});
    EXPECT_EQ(r.code, 1) << r.out << r.err;
    EXPECT_EQ(dir_.read("Diffs-Hashes-disk.raw-md5.csv"),
              "\"Segment " + std::to_string(segmentStart()) + "," + std::to_string(segmentStart() + 4095) +
                  " not verified: unreadable sectors " + sectorText(first_, last_) + "\"\r\n");
    r = dir_.run({"verify", "-m", "ev.E01", "Hashes-disk.raw-md5.csv", "-j", jobs, "-d", "stop.csv"});
    EXPECT_EQ(r.code, 255);
    EXPECT_NE(r.out.find("quarnel: error: read ev.E01 at sector " + std::to_string(first_) + " (byte " +
                         std::to_string(first_ * 512) + "): chunk checksum error in sectors " +
                         sectorText(first_, last_) + "\n"),
              std::string::npos)
        << r.out;
  }
}

// A split image whose second part lies on a failing disk: its bad sectors
// are the set's, counted from the set's start.
class FailingSplitPart : public ::testing::Test {
 protected:
  void SetUp() override {
    disk_ = sampleBytes(7 * MiB + 300, 5);
    dir_.write("disk.raw", disk_);
    sh(dir_, "split -b 3M disk.raw disk.");
  }

  runResult run(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"env",
                                     std::string("LD_PRELOAD=") + QUARNEL_BAD_SECTORS_SHIM,
                                     "QUARNEL_SHIM_FILE=" + dir_.absolute("disk.ab"),
                                     "QUARNEL_SHIM_SECTORS=10-12",
                                     shimSanitizerOption(),
                                     quarnelBinary()};
    argv.insert(argv.end(), args.begin(), args.end());
    return dir_.runProgram("/usr/bin/env", argv);
  }

  runDir dir_;
  std::string disk_;
};

TEST_F(FailingSplitPart, ZeroMapsThePartsSectorsInTheSetAndStopNamesThem) {
  // Part disk.ab starts at sector 6144 of the set.
  std::string zeroed = disk_;
  std::fill(zeroed.begin() + 6154 * 512, zeroed.begin() + 6157 * 512, '\0');
  for (const char* jobs : {"1", "3"}) {
    SCOPED_TRACE(jobs);
    runResult r = run({"calc", "disk.aa", "sha1", "-m", "-s", "2M", "-j", jobs, "-b", "zero"});
    EXPECT_EQ(r.code, 3) << r.out << r.err;
    EXPECT_EQ(dir_.read("Hashes-disk.aa-sha1.csv"), expectedHashFile("sha1", zeroed, 2 * MiB));
    EXPECT_EQ(dir_.read("Unreadable-disk.aa.csv"), "6154,6156\r\n");
    r = run({"calc", "disk.aa", "sha1", "-m", "-s", "2M", "-j", jobs, "-o", "stopped"});
    EXPECT_EQ(r.code, 255);
    EXPECT_NE(r.out.find("quarnel: error: read disk.aa at sector 6154 (byte 3150848): part disk.ab: "
                         "Input/output error"),
              std::string::npos)
        << r.out;
  }
}

}  // namespace
