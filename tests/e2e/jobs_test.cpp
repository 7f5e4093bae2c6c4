// --jobs from the command line: every value gives the files, the exit code
// and the closing lines of --jobs 1, byte for byte.
#include <gtest/gtest.h>

#include <regex>

#include "testing/sample_digests.h"
#include "e2e/run_util.h"

namespace {

constexpr int64_t MiB = 1024 * 1024;

// The final progress line and the summary, with the elapsed time masked:
// the draws before it depend on timing, this does not.
std::string closingLines(const runResult& r) {
  size_t lastDraw = r.out.rfind('\r');
  std::string tail = lastDraw == std::string::npos ? r.out : r.out.substr(lastDraw);
  return std::regex_replace(tail, std::regex("% [0-9]+s\n"), "% Ns\n");
}

struct runOutcome {
  int code;
  std::string err;
  std::string closing;
  std::vector<std::string> files;
};

runOutcome outcome(const scratchDir& dir, const runResult& r,
                   const std::vector<std::string>& names) {
  runOutcome o{r.code, r.err, closingLines(r), {}};
  for (const std::string& n : names) o.files.push_back(dir.exists(n) ? dir.read(n) : "<none>");
  return o;
}

void expectSame(const runOutcome& got, const runOutcome& want) {
  EXPECT_EQ(got.code, want.code);
  EXPECT_EQ(got.err, want.err);
  EXPECT_EQ(got.closing, want.closing);
  EXPECT_EQ(got.files, want.files);
}

TEST(Jobs, CalcWritesTheSameHashFilesWhateverTheNumberOfJobs) {
  runDir dir;
  std::string data = sampleBytes(13 * MiB + 1000);
  dir.write("img.dd", data);
  const std::vector<std::string> names = {"Hashes-img.dd-md5.csv", "Hashes-img.dd-sha1.csv"};
  runOutcome one = outcome(dir, dir.run({"calc", "img.dd", "md5", "sha1", "-s", "2M", "-j", "1"}), names);
  ASSERT_EQ(one.code, 0);
  EXPECT_EQ(one.files[0], expectedHashFile("md5", data, 2 * MiB));
  for (const char* jobs : {"auto", "0", "2", "5"}) {
    SCOPED_TRACE(std::string("--jobs ") + jobs);
    runResult r = dir.run({"calc", "img.dd", "md5", "sha1", "-s", "2M", "--jobs", jobs});
    expectSame(outcome(dir, r, names), one);
  }
}

TEST(Jobs, VerifyWritesTheSameDiffFileWhateverTheNumberOfJobs) {
  runDir dir;
  dir.write("img.dd", sampleBytes(9 * MiB + 700));
  ASSERT_EQ(dir.run({"calc", "img.dd", "sha256", "-s", "2M"}).code, 0);
  std::string lines = dir.read("Hashes-img.dd-sha256.csv");
  std::vector<std::string> line;
  for (size_t at = 0, end; (end = lines.find("\r\n", at)) != std::string::npos; at = end + 2) {
    line.push_back(lines.substr(at, end - at + 2));
  }
  ASSERT_EQ(line.size(), 5u);
  std::string digest0 = line[0].substr(0, line[0].find(','));
  // Out of order, overlapping, with a gap, an unusable line, a range past
  // the end; and a changed byte in the segment of line 2.
  dir.write("h.csv", line[3] + line[0] + "zz,1,2\r\n" + digest0 + ",0,2047\r\n" + line[4] +
                         line[2] + digest0 + ",100,99999999\r\n" + line[2]);
  dir.patch("img.dd", 5 * MiB, "!");
  const std::vector<std::string> names = {"Diffs-h.csv"};
  runOutcome one = outcome(dir, dir.run({"verify", "img.dd", "h.csv", "-j", "1"}), names);
  ASSERT_NE(one.files[0], "<none>") << one.closing;
  for (const char* jobs : {"auto", "0", "2", "7"}) {
    SCOPED_TRACE(std::string("--jobs ") + jobs);
    runResult r = dir.run({"verify", "img.dd", "h.csv", "-j", jobs, "-d", "Diffs-h.csv"});
    expectSame(outcome(dir, r, names), one);
  }
}

// The reports give a number typed as it was typed, and one that auto chose
// with why, as the case log does.
TEST(Jobs, ReportsNameTheJobsAsTypedOrAsAutoChoseThem) {
  runDir dir;
  dir.write("img.dd", sampleBytes(3 * MiB));
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"-j", "1"}, "\"jobs\":\"1\""},
      {{"-j", "0"}, "\"jobs\":\"0 \\(one per core\\)\""},
      // Chosen from what the storage says, or measured during the run
      // (the result then says what the measurement chose).
      {{}, "\"jobs\":\"([0-9]+ \\(auto: [^\"]+\\)|up to [0-9]+ \\(auto: [^\"]+, to be measured\\)\"[\\s\\S]*"
           "\"jobsMeasured\":\"[0-9]+ \\(auto: [^\"]+\\)\")"},
  };
  for (const auto& [jobs, pattern] : cases) {
    SCOPED_TRACE(pattern);
    std::vector<std::string> args = {"calc", "img.dd", "md5", "-s", "2M", "--report", "r.json"};
    args.insert(args.end(), jobs.begin(), jobs.end());
    runResult r = dir.run(args);
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(std::regex_search(dir.read("r.json"), std::regex(pattern))) << dir.read("r.json").substr(0, 600);
  }
}

}  // namespace
