// A failing disk under the real binary: the shim of tests/shim, put in
// front of the C library with LD_PRELOAD, fails the reads of the image at
// chosen sectors as the kernel fails a bad sector (a short read up to it,
// then EIO). The oracles are digests of the same bytes with those sectors
// zeroed and the map of unreadable sectors written by hand.
#include <gtest/gtest.h>

#include <cstdlib>

#include "e2e/run_util.h"
#include "e2e/shim_util_posix.h"
#include "testing/sample_digests.h"

namespace {

constexpr int64_t MiB = 1024 * 1024;
// Three segments of 2 MiB, the last one of 1 MiB and 300 bytes: its last
// sector, 10240, is partial.
const std::string kImage = sampleBytes(5 * MiB + 300, 7);

struct sectorSpan {
  int64_t first;
  int64_t last;
};

std::string zeroed(std::string bytes, const std::vector<sectorSpan>& spans) {
  for (const sectorSpan& s : spans) {
    size_t end = std::min(bytes.size(), static_cast<size_t>((s.last + 1) * 512));
    std::fill(bytes.begin() + s.first * 512, bytes.begin() + static_cast<std::ptrdiff_t>(end), '\0');
  }
  return bytes;
}

class BadSectorsE2E : public ::testing::Test {
 protected:
  void SetUp() override { dir.write("img.dd", kImage); }

  // quarnel with the image's reads failing at sectors ("S", "S-T", "S-T:K").
  // gone: QUARNEL_SHIM_GONE, the disk unplugged during the run ("" for never).
  runResult run(const std::string& sectors, const std::vector<std::string>& args, const std::string& gone = "") {
    std::vector<std::string> argv = {"env",
                                     std::string("LD_PRELOAD=") + QUARNEL_BAD_SECTORS_SHIM,
                                     "QUARNEL_SHIM_FILE=" + dir.absolute("img.dd"),
                                     "QUARNEL_SHIM_SECTORS=" + sectors,
                                     // The shim comes before the sanitizer's runtime.
                                     shimSanitizerOption(),
                                     "QUARNEL_SHIM_GONE=" + gone,
                                     quarnelBinary()};
    if (gone.empty()) argv.erase(argv.end() - 2);
    argv.insert(argv.end(), args.begin(), args.end());
    return dir.runProgram("/usr/bin/env", argv);
  }

  runDir dir;
};

const std::vector<sectorSpan> kBad = {{100, 103}, {4094, 4100}, {10240, 10240}};
const char* const kBadSpec = "100-103,4094-4100,10240";
const char* const kMap = "100,103\r\n4094,4100\r\n10240,10240\r\n";

TEST_F(BadSectorsE2E, CalcZeroDigestsTheZeroedImageMapsTheSectorsAndExitsWith3) {
  std::string oracle = zeroed(kImage, kBad);
  for (const char* jobs : {"1", "3"}) {
    SCOPED_TRACE(jobs);
    runResult r = run(kBadSpec, {"calc", "img.dd", "md5", "sha1", "-s", "2M", "-j", jobs, "--bad-sectors=zero"});
    EXPECT_EQ(r.code, 3) << r.out << r.err;
    EXPECT_NE(r.out.find("\nUnreadable sectors: 12 in 3 ranges, read as zeros; listed in Unreadable-img.dd.csv"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(dir.read("Hashes-img.dd-md5.csv"), expectedHashFile("md5", oracle, 2 * MiB));
    EXPECT_EQ(dir.read("Hashes-img.dd-sha1.csv"), expectedHashFile("sha1", oracle, 2 * MiB));
    EXPECT_EQ(dir.read("Unreadable-img.dd.csv"), kMap);
    EXPECT_FALSE(dir.exists("Unreadable-img.dd.csv.partial"));
  }
}

TEST_F(BadSectorsE2E, CalcZeroWithWholeAndLogRecordsTheZeroFilledDigestAndTheRanges) {
  dir.makeDir("out");
  runResult r = run(kBadSpec, {"calc", "img.dd", "md5", "-b", "zero", "-w", "-l", "case.log", "-o", "out/disk"});
  EXPECT_EQ(r.code, 3) << r.out << r.err;
  EXPECT_NE(r.out.find("Whole image md5: " + hexDigest("md5", zeroed(kImage, kBad))), std::string::npos) << r.out;
  EXPECT_EQ(dir.read("out/disk-unreadable.csv"), kMap);
  std::string log = dir.read("case.log");
  for (const char* field : {"\nbad sectors: zero\n", "\nunreadable sectors: 12\n",
                            "\nunreadable ranges: 100-103, 4094-4100, 10240\n", "\nexit code: 3\n"}) {
    EXPECT_NE(log.find(field), std::string::npos) << field << log;
  }
}

// The map is written even when every sector was read: its absence never
// has to be interpreted. A sector that fails once reads on the second try.
TEST_F(BadSectorsE2E, CalcZeroWithNothingUnreadableWritesAnEmptyMapAndExitsWith0) {
  runResult r = run("100-103:1,5000:1", {"calc", "img.dd", "md5", "-s", "2M", "--bad-sectors", "zero"});
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_EQ(dir.read("Unreadable-img.dd.csv"), "");
  EXPECT_EQ(dir.read("Hashes-img.dd-md5.csv"), expectedHashFile("md5", kImage, 2 * MiB));
  EXPECT_NE(r.out.find("\nUnreadable sectors: 0 in 0 ranges, read as zeros; listed in Unreadable-img.dd.csv"),
            std::string::npos)
      << r.out;
}

TEST_F(BadSectorsE2E, StopNamesTheFirstUnreadableSectorAndWritesNoMap) {
  for (const char* jobs : {"1", "3"}) {
    SCOPED_TRACE(jobs);
    runResult r = run(kBadSpec, {"calc", "img.dd", "md5", "-s", "2M", "-j", jobs});
    EXPECT_EQ(r.code, 255);
    EXPECT_NE(r.out.find("quarnel: error: read img.dd at sector 100 (byte 51200): Input/output error"),
              std::string::npos)
        << r.out;
    EXPECT_FALSE(dir.exists("Hashes-img.dd-md5.csv"));
    EXPECT_FALSE(dir.exists("Unreadable-img.dd.csv.partial"));
  }
}

// verify counts a segment with an unreadable sector even when the hash
// file holds its zero-filled digest.
TEST_F(BadSectorsE2E, VerifyZeroNeverPassesASegmentWithAnUnreadableSector) {
  dir.write("zeroed.csv", expectedHashFile("md5", zeroed(kImage, kBad), 2 * MiB));
  for (const char* jobs : {"1", "3"}) {
    SCOPED_TRACE(jobs);
    runResult r = run(kBadSpec, {"verify", "img.dd", "zeroed.csv", "-j", jobs, "--bad-sectors=zero"});
    EXPECT_EQ(r.code, 3) << r.out << r.err;
    EXPECT_EQ(dir.read("Diffs-zeroed.csv"),
              "\"Segment 0,4095 not verified: unreadable sectors 100-103, 4094-4095\"\r\n"
              "\"Segment 4096,8191 not verified: unreadable sectors 4096-4100\"\r\n"
              "\"Segment 8192,10240 not verified: unreadable sectors 10240\"\r\n");
    r = run(kBadSpec, {"verify", "img.dd", "zeroed.csv", "-j", jobs});
    EXPECT_EQ(r.code, 255);
    EXPECT_NE(r.out.find("quarnel: error: read img.dd at sector 100 (byte 51200): Input/output error"),
              std::string::npos)
        << r.out;
  }
}

// A disk unplugged during the run is no run of bad sectors: its reads fail
// with ENODEV or ENXIO, or meet the end as Linux reads a removed drive.
// -b zero then stops with that error and exit 255 and publishes nothing,
// also when the disk goes while a bad region is read sector by sector
// (sector 4098, amid 4094-4100), instead of reading the rest as zeros.
// With several jobs the lane that meets it first is the scheduler's
// choice: the error's kind is checked, not its sector.
TEST_F(BadSectorsE2E, ADiskUnpluggedDuringTheRunStopsItWithTheSystemsError) {
  struct goneCase {
    const char* gone;
    const char* oneJob;   // the report with --jobs 1
    const char* anyJobs;  // what it holds whatever the jobs
  };
  const goneCase cases[] = {
      {"4098:ENODEV", "quarnel: error: read img.dd at sector 4098 (byte 2098176): No such device (",
       ": No such device ("},
      {"4098:ENXIO", "quarnel: error: read img.dd at sector 4098 (byte 2098176): No such device or address (",
       ": No such device or address ("},
      {"4098:EOF", "quarnel: error: input file changed size during the run: 5243180 bytes at the start, 2098176 bytes now (",
       "quarnel: error: input file changed size during the run: 5243180 bytes at the start, "},
  };
  for (const goneCase& c : cases) {
    for (const char* jobs : {"1", "3"}) {
      SCOPED_TRACE(std::string(c.gone) + ", --jobs " + jobs);
      runResult r = run(kBadSpec, {"calc", "img.dd", "md5", "-s", "2M", "-j", jobs, "-b", "zero"}, c.gone);
      EXPECT_EQ(r.code, 255) << r.out << r.err;
      EXPECT_NE(r.out.find(std::string(jobs) == "1" ? c.oneJob : c.anyJobs), std::string::npos) << r.out;
      EXPECT_FALSE(dir.exists("Hashes-img.dd-md5.csv"));
      EXPECT_FALSE(dir.exists("Unreadable-img.dd.csv"));
    }
  }
}

// The little-endian number at offset of bytes.
uint64_t numberAt(const std::string& bytes, size_t offset) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; i--) v = (v << 8) | static_cast<uint8_t>(bytes.at(offset + static_cast<size_t>(i)));
  return v;
}

// A block that holds a sector read as zeros is named as such: in the map's
// tail by calc, and by verify, which compares the other blocks only.
TEST_F(BadSectorsE2E, BlocksWithUnreadableSectorsAreNamedAsSuch) {
  for (const char* jobs : {"1", "3"}) {
    SCOPED_TRACE(jobs);
    runResult r = run(kBadSpec, {"calc", "img.dd", "md5", "-s", "2M", "-j", jobs, "-b", "zero", "--blocks=4K"});
    EXPECT_EQ(r.code, 3) << r.out << r.err;
    std::string map = dir.read("Blocks-img.dd.blk");
    size_t tail = 48 + 1281 * 8;  // 1,281 blocks of 8 sectors
    ASSERT_EQ(map.size(), tail + 8 + 3 * 16 + 32);
    EXPECT_EQ(numberAt(map, tail), 3u);
    std::vector<uint64_t> runs;
    for (size_t i = 0; i < 6; i++) runs.push_back(numberAt(map, tail + 8 + 8 * i));
    EXPECT_EQ(runs, (std::vector<uint64_t>{12, 12, 511, 512, 1280, 1280}));
    r = run(kBadSpec, {"verify", "-q", "img.dd", "Hashes-img.dd-md5.csv", "-j", jobs, "-b", "zero"});
    EXPECT_EQ(r.code, 3) << r.out << r.err;
    EXPECT_NE(r.out.find("\nChanged blocks: 0 in 0 ranges, listed in Changed-Diffs-Hashes-img.dd-md5.csv; blocks "
                         "with sectors read as zeros, not compared: 4\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(dir.read("Changed-Diffs-Hashes-img.dd-md5.csv"), "");
  }
}

}  // namespace
