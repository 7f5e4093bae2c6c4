// --whole and --log from the command line: whole-image digests against
// one-shot digests of the file, verify's whole digest from a gapless hash
// file and its one-line refusal otherwise, and the case log's records read
// back as a script would read them.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <sstream>

#include "base/build_info.h"
#include "e2e/run_util.h"
#include "testing/sample_digests.h"

namespace {

// Runs the program in a scratch directory holding a generated image, then checks its console text,
// its exit code and the log it appended. Tests of verify first run calc, because calc writes the
// hash file that verify reads. Logs go through parseLog into one map per run, and expectImage and
// expectTimes check the fields common to the completed runs. Field lookups use at(), which throws
// when a field is missing and so fails the test.
constexpr int64_t MiB = 1024 * 1024;

using logRecord = std::map<std::string, std::string>;

// Splits the log into records at their first and last lines and each field
// at its first ": "; a line outside a record fails the test.
std::vector<logRecord> parseLog(const std::string& text) {
  std::vector<logRecord> records;
  std::istringstream in(text);
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    if (line == "=== quarnel run ===") {
      EXPECT_FALSE(inside) << "record not ended";
      // A start line opens a new record even if the one before was never ended, so fields of two
      // runs don't mix after the failure is reported.
      records.emplace_back();
      inside = true;
    } else if (line == "=== end ===") {
      EXPECT_TRUE(inside);
      inside = false;
    } else {
      // Splitting at the first separator keeps later ones in the value: "outcome: error: read x"
      // gives the key "outcome" and the value "error: read x".
      size_t colon = line.find(": ");
      EXPECT_TRUE(inside && colon != std::string::npos) << line;
      if (colon != std::string::npos) records.back()[line.substr(0, colon)] = line.substr(colon + 2);
    }
  }
  // Catches a log that stops before its closing line, which the loop alone would accept.
  EXPECT_FALSE(inside) << "last record not ended";
  return records;
}

void expectTimes(const logRecord& r) {
  std::regex iso("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3}Z");
  EXPECT_TRUE(std::regex_match(r.at("start"), iso)) << r.at("start");
  EXPECT_TRUE(std::regex_match(r.at("end"), iso)) << r.at("end");
  // Comparing the strings compares the times, because the form checked above has fixed width, runs
  // from year to millisecond and always ends in Z.
  EXPECT_LE(r.at("start"), r.at("end"));
}

// A path read back from a record as doc/log.md says: \\ is a backslash,
// any other backslash stands for itself (the paths here hold no control
// character, so no other escape occurs).
std::string readBack(const std::string& value) {
  std::string out;
  for (size_t i = 0; i < value.size(); i++) {
    out += value[i];
    if (value[i] == '\\' && i + 1 < value.size() && value[i + 1] == '\\') i++;
  }
  return out;
}

// The fields a record holds for an image in dir, whatever the command.
void expectImage(const logRecord& r, const runDir& dir, const std::string& name, int64_t size) {
  EXPECT_EQ(r.at("program"), "quarnel");
  EXPECT_EQ(r.at("version"), kProgramVersion);
  EXPECT_EQ(r.at("revision"), kSourceRevision);
  EXPECT_FALSE(r.at("build").empty());
  EXPECT_FALSE(r.at("host").empty());
  EXPECT_EQ(readBack(r.at("image")), dir.absolute(name));
  // A path reads as typed: a separator before a letter that begins no escape stays single.
  EXPECT_EQ(r.at("image").find(std::string("\\\\") + name), std::string::npos) << r.at("image");
  EXPECT_EQ(r.at("image size"), std::to_string(size));
  EXPECT_EQ(r.at("image sectors"), std::to_string((size + 511) / 512));
  EXPECT_EQ(r.count("image device"), 0u);
  expectTimes(r);
}

// The bytes read, the time taken and their quotient, whatever the speed.
void expectThroughput(const logRecord& r, int64_t bytes) {
  EXPECT_EQ(r.at("bytes read"), std::to_string(bytes));
  ASSERT_TRUE(std::regex_match(r.at("read seconds"), std::regex("[0-9]+\\.[0-9]{3}"))) << r.at("read seconds");
  ASSERT_TRUE(std::regex_match(r.at("bytes per second"), std::regex("[0-9]+"))) << r.at("bytes per second");
  double seconds = std::stod(r.at("read seconds"));
  double rate = std::stod(r.at("bytes per second"));
  if (seconds >= 0.01) {
    EXPECT_NEAR(rate * seconds, double(bytes), double(bytes) * 0.1 + rate * 0.001);
  }
}

class CaseLog : public ::testing::Test {
 protected:
  void SetUp() override {
    // With 2M segments this size gives three: sectors 0 to 4095, 4096 to 8191 and a short last
    // one, 8192 to 10241.
    data_ = sampleBytes(5 * MiB + 700);
    dir_.write("img.dd", data_);
  }
  runDir dir_;
  std::string data_;
};

TEST_F(CaseLog, CalcWholePrintsTheDigestsOfTheWholeImage) {
  runResult r = dir_.run({"calc", "-w", "img.dd", "md5", "sha1", "-s", "2M"});
  ASSERT_EQ(r.code, 0) << r.out;
  // Either order of the two digests passes, but nothing may follow them.
  EXPECT_TRUE(r.out.ends_with("\nWhole image md5: " + hexDigest("md5", data_) +
                              "\nWhole image sha1: " + hexDigest("sha1", data_) + "\n") ||
              r.out.ends_with("\nWhole image sha1: " + hexDigest("sha1", data_) +
                              "\nWhole image md5: " + hexDigest("md5", data_) + "\n"))
      << r.out;
  // The segment hash files stay exactly as without --whole.
  EXPECT_EQ(dir_.read("Hashes-img.dd-md5.csv"), expectedHashFile("md5", data_, 2 * MiB));
  EXPECT_EQ(dir_.read("Hashes-img.dd-sha1.csv"), expectedHashFile("sha1", data_, 2 * MiB));
}

// Ranges of a sector or a few travel packed through the pipeline, many to
// a buffer; neither the verdict nor the whole-image digest may notice.
TEST_F(CaseLog, VerifyOfSmallRangesDigestsTheWholeImage) {
  for (int64_t bytes : {512, 3072, 8192}) {
    SCOPED_TRACE(bytes);
    dir_.write("small.csv", expectedHashFile("md5", data_, bytes));
    runResult r = dir_.run({"verify", "-w", "img.dd", "small.csv"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(r.out.ends_with("Number of different segments: 0. \nWhole image md5: " + hexDigest("md5", data_) +
                                "\n"))
        << r.out;
  }
}

TEST_F(CaseLog, VerifyWholeDigestsAGaplessHashFileAndSaysWhyNotOtherwise) {
  ASSERT_EQ(dir_.run({"calc", "img.dd", "sha256", "-s", "2M"}).code, 0);
  std::string full = dir_.read("Hashes-img.dd-sha256.csv");
  runResult r = dir_.run({"verify", "--whole", "img.dd", "Hashes-img.dd-sha256.csv"});
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(r.out.ends_with(
      "Number of different segments: 0. \nWhole image sha256: " + hexDigest("sha256", data_) + "\n"))
      << r.out;

  // Without its second line: sectors 4096 to 8191 are not listed.
  dir_.write("gap.csv", full.substr(0, full.find('\n') + 1) + full.substr(full.find('\n', full.find('\n') + 1) + 1));
  // The missing sectors 4096 to 8191 are bytes 4096 * 512 = 2097152 to 8192 * 512 - 1 = 4194303.
  // The gap costs only the whole digest: the listed segments still match, so the exit code stays
  // 0.
  r = dir_.run({"verify", "-w", "img.dd", "gap.csv"});
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(r.out.ends_with("Whole image digest not computed: no listed range covers bytes 2097152 "
                              "to 4194303.\n"))
      << r.out;
}

TEST_F(CaseLog, ACompletedCalcAndAVerifyWithDifferencesAppendTwoRecords) {
  dir_.write("case.log", "Case 2024-17, examiner notes\n");
  ASSERT_EQ(dir_.run({"calc", "-w", "-l", "case.log", "img.dd", "md5", "-s", "2M"}).code, 0);
  std::string flipped = data_;
  flipped[3 * MiB] ^= 1;
  dir_.write("img.dd", flipped);
  runResult r = dir_.run({"verify", "--log=case.log", "img.dd", "Hashes-img.dd-md5.csv"});
  ASSERT_EQ(r.code, 1) << r.out;

  std::string text = dir_.read("case.log");
  ASSERT_TRUE(text.starts_with("Case 2024-17, examiner notes\n=== quarnel run ===\n")) << text;
  std::vector<logRecord> records = parseLog(text.substr(text.find('\n') + 1));
  ASSERT_EQ(records.size(), 2u);
  const logRecord& calc = records[0];
  expectImage(calc, dir_, "img.dd", int64_t(data_.size()));
  EXPECT_EQ(calc.at("command line"), "./quarnel calc -w -l case.log img.dd md5 -s 2M");
  EXPECT_EQ(calc.at("segment size"), "2097152");
  EXPECT_EQ(calc.at("algorithms"), "md5");
  std::string hashes = dir_.read("Hashes-img.dd-md5.csv");
  EXPECT_EQ(std::filesystem::path(calc.at("output 1")),
            std::filesystem::path(dir_.absolute("Hashes-img.dd-md5.csv")));
  EXPECT_EQ(calc.at("output 1 size"), std::to_string(hashes.size()));
  EXPECT_EQ(calc.at("output 1 sha256"), hexDigest("sha256", hashes));
  EXPECT_EQ(calc.at("whole md5"), hexDigest("md5", data_));
  EXPECT_EQ(calc.at("jobs"), "1 (auto: --whole reads the image once, in order)");
  expectThroughput(calc, int64_t(data_.size()));
  EXPECT_EQ(calc.at("outcome"), "completed");
  EXPECT_EQ(calc.at("exit code"), "0");

  const logRecord& verify = records[1];
  expectImage(verify, dir_, "img.dd", int64_t(data_.size()));
  EXPECT_EQ(verify.at("algorithms"), "md5");
  // The reference the verdict used, as it lay on disk.
  EXPECT_EQ(std::filesystem::path(verify.at("hash file")),
            std::filesystem::path(dir_.absolute("Hashes-img.dd-md5.csv")));
  EXPECT_EQ(verify.at("hash file size"), std::to_string(hashes.size()));
  EXPECT_EQ(verify.at("hash file sha256"), hexDigest("sha256", hashes));
  EXPECT_EQ(verify.at("ranges listed"), "3");
  EXPECT_EQ(verify.at("verified"), "2");
  EXPECT_EQ(verify.at("different"), "1");
  EXPECT_EQ(verify.at("unusable"), "0");
  EXPECT_EQ(verify.at("covered"), "100.00%");
  EXPECT_EQ(verify.at("diff file sha256"), hexDigest("sha256", dir_.read("Diffs-Hashes-img.dd-md5.csv")));
  EXPECT_EQ(verify.count("whole md5"), 0u);
  EXPECT_TRUE(std::regex_match(verify.at("jobs"), std::regex("[0-9]+ \\(auto: .+\\)"))) << verify.at("jobs");
  expectThroughput(verify, int64_t(data_.size()));
  EXPECT_EQ(verify.at("outcome"), "completed");
  EXPECT_EQ(verify.at("exit code"), "1");
}

// A file whose reads fail although it exists and has a size: the kernel's
// link speed of the loopback interface (EINVAL).
TEST_F(CaseLog, AFailedRunRecordsItsError) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no kernel file whose reads fail";
#endif
  const std::string failing = "/sys/class/net/lo/speed";
  if (!std::filesystem::exists(failing)) GTEST_SKIP() << failing << " is not there to fail reads";
  runResult r = dir_.run({"calc", "-l", "case.log", failing, "md5"});
  ASSERT_EQ(r.code, 255) << r.out;
  std::vector<logRecord> records = parseLog(dir_.read("case.log"));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].at("image"), failing);
  EXPECT_EQ(records[0].at("outcome"), "error: read " + failing +
                                          " at sector 0 (byte 0): Invalid argument (incomplete hash files kept: "
                                          "Hashes-speed-md5.csv.partial)");
  EXPECT_EQ(records[0].at("exit code"), "255");
  EXPECT_EQ(records[0].count("output 1"), 0u);
  expectTimes(records[0]);
  // A failed run says what it read, as a completed one does: here nothing.
  expectThroughput(records[0], 0);
}

TEST_F(CaseLog, ALogThatWouldWriteIntoEvidenceOrAResultIsRefused) {
  // Creates the hash file that the second and third cases name as their log.
  ASSERT_EQ(dir_.run({"calc", "img.dd", "md5", "-s", "2M"}).code, 0);
  struct refusal {
    std::vector<std::string> args;
    std::string named;
  };
  // The log is in turn the image, calc's own output, verify's reference and verify's diff file. No
  // verify has completed here, so the last case must be refused for a file that does not exist
  // yet.
  const std::vector<refusal> cases = {
      {{"calc", "-l", "img.dd", "img.dd", "md5"}, "img.dd"},
      {{"calc", "-l", "Hashes-img.dd-md5.csv", "img.dd", "md5"}, "Hashes-img.dd-md5.csv"},
      {{"verify", "-l", "Hashes-img.dd-md5.csv", "img.dd", "Hashes-img.dd-md5.csv"},
       "Hashes-img.dd-md5.csv"},
      {{"verify", "-l", "Diffs-Hashes-img.dd-md5.csv", "img.dd", "Hashes-img.dd-md5.csv"},
       "Diffs-Hashes-img.dd-md5.csv"},
  };
  std::string hashes = dir_.read("Hashes-img.dd-md5.csv");
  for (const refusal& c : cases) {
    runResult r = dir_.run(c.args);
    EXPECT_EQ(r.code, 255) << c.named;
    // Compares the complete output, so the refusal must come before any progress is printed.
    EXPECT_EQ(r.out, "./quarnel: error: log file " + c.named + " is also " + c.named +
                         ", refusing to append to it.\n");
  }
  // Unchanged bytes show that nothing was appended before the refusal.
  EXPECT_EQ(dir_.read("img.dd"), data_);
  EXPECT_EQ(dir_.read("Hashes-img.dd-md5.csv"), hashes);
}

}  // namespace
