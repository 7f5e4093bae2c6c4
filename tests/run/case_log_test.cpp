// The case log on real files: a record per run appended to what the file
// holds, output files digested as they lie on disk, and a fatal report
// ending the record with its message.
#include "run/case_log.h"

#include <gtest/gtest.h>

#include "base/path_names.h"
#include "base/host.h"
#include "results/hex.h"
#include "results/run_record.h"
#include "testing/fatal_catcher.h"
#include "testing/reference_digest.h"
#include "testing/scratch_dir.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::system_clock;

class CaseLog : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return dir_.absolute(name); }
  void write(const std::string& name, const std::string& content) const { dir_.write(name, content); }
  std::string read(const std::string& name) const { return dir_.read(name); }

  // A clock that starts at 2024-05-01T12:00:00Z and moves 1.5 s per look.
  logStart start(const std::string& log) const {
    auto ticks = std::make_shared<int64_t>(1714564800000);
    return {path(log), "quarnel", "1.0.0", "4f2a9c1e0b7d3a5f6e8c9d0a1b2c3d4e5f6a7b8c",
            {"./quarnel", "calc", "-l", log, "my img.dd", "md5"},
            [ticks] { return system_clock::time_point{milliseconds((*ticks += 1500) - 1500)}; }, nullptr};
  }

  // The fields every record starts with, as this host and build give them.
  static std::string head(const std::string& commandLine) {
    return "=== quarnel run ===\nprogram: quarnel\nversion: 1.0.0\n"
           "revision: 4f2a9c1e0b7d3a5f6e8c9d0a1b2c3d4e5f6a7b8c\nbuild: " +
           platform::buildName() + "\ncommand line: " + commandLine +
           "\nhost: " + platform::hostName() + "\nstart: 2024-05-01T12:00:00.000Z\n";
  }

  scratchDir dir_;
};

TEST_F(CaseLog, ACompletedRunRecordsImageOutputsAndOutcome) {
  std::string hashes = "d41d8cd98f00b204e9800998ecf8427e,0,7\n";
  write("Hashes-img-md5.csv", hashes);
  {
    caseLog log(start("case.log"));
    log.image(path("my img.dd"), 4097, "");
    log.field("segment size", "4294967296");
    log.output("output 1", path("Hashes-img-md5.csv"));
    EXPECT_FALSE(log.end("completed", 0));
  }
  std::vector<uint8_t> bytes(hashes.begin(), hashes.end());
  EXPECT_EQ(read("case.log"),
            head("./quarnel calc -l case.log \"my img.dd\" md5") +
                "image: " + escapeValue(path("my img.dd")) + "\nimage size: 4097\nimage sectors: 9\n"
                "segment size: 4294967296\n"
                "output 1: " + escapeValue(path("Hashes-img-md5.csv")) + "\noutput 1 size: 37\n"
                "output 1 sha256: " + hexEncode(referenceDigest("sha256", bytes)) + "\n"
                "outcome: completed\nexit code: 0\nend: 2024-05-01T12:00:01.500Z\n=== end ===\n");
}

TEST_F(CaseLog, RecordsAreAppendedToWhatTheFileHolds) {
  write("case.log", "earlier notes\n");
  for (int run = 0; run < 2; run++) {
    caseLog log(start("case.log"));
    log.image("img.dd", 512, "Disk model X");
    EXPECT_FALSE(log.end("completed", 0));
  }
  std::string text = read("case.log");
  EXPECT_EQ(text.rfind("earlier notes\n=== quarnel run ===\n", 0), 0u) << text;
  std::string record = text.substr(14);
  ASSERT_EQ(record.size() % 2, 0u);
  EXPECT_EQ(record.substr(0, record.size() / 2), record.substr(record.size() / 2));
  EXPECT_NE(record.find("image: " + escapeValue(platform::absolutePath("img.dd")) +
                        "\nimage size: 512\nimage sectors: 1\nimage device: Disk model X\n"),
            std::string::npos)
      << record;
}

TEST_F(CaseLog, AFatalReportEndsTheRecordOnceWithItsMessage) {
  fatalCatcher catcher;
  {
    caseLog log(start("case.log"));
    log.field("segment size", "2097152");
    EXPECT_NE(catcher.reportOf([] { lnfatal("read img.dd: Input/output error"); }), kNoReport);
    EXPECT_FALSE(log.end("completed", 0));  // too late: the record has ended
  }
  EXPECT_EQ(catcher.reportOf([] { fatal("after the run"); }), "quarnel: error: after the run\n");
  EXPECT_EQ(read("case.log"),
            head("./quarnel calc -l case.log \"my img.dd\" md5") +
                "segment size: 2097152\noutcome: error: read img.dd: Input/output error\n"
                "exit code: 255\nend: 2024-05-01T12:00:01.500Z\n=== end ===\n");
}

TEST_F(CaseLog, FailuresComeBackAsValues) {
  caseLog log(start("no-such-dir/case.log"));
  log.output("output 1", path("missing.csv"));
  Error err = log.end("completed", 0);
  ASSERT_TRUE(err);
  EXPECT_EQ(err->rfind("open " + path("no-such-dir/case.log") + ": ", 0), 0u) << *err;
}

}  // namespace
