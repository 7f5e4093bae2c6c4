// What a failed run leaves and says, with the real binary: a verify that
// ends before it has judged a line leaves no file at all; one stopped later
// keeps its partial diff file, and its reports and its error line name the
// files under the names they have on disk, with their own sizes and digests.
// Reads fail where the shim of tests/shim (LD_PRELOAD) fails them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "e2e/run_util.h"
#include "e2e/shim_util_posix.h"
#include "testing/sample_digests.h"

namespace {

using json = nlohmann::json;
constexpr int64_t MiB = 1024 * 1024;
// Three segments of 2 MiB: sectors 0-4095, 4096-8191 and 8192-10240.
const std::string kImage = sampleBytes(5 * MiB + 300, 3);
const std::string kEarlier = "an earlier file of this name\r\n";
// Runs under the shim start the binary by its path.
std::string errorPrefix() { return quarnelBinary() + ": error: "; }

class FailedRun : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.write("img.dd", kImage);
    // The second segment differs: a verify that gets past it has a diff line.
    std::string other = kImage;
    other[2 * MiB + 10] ^= 1;
    dir.write("h.csv", expectedHashFile("md5", other, 2 * MiB));
  }

  // quarnel with the image's reads failing at sectors ("" for none).
  runResult run(const std::string& sectors, const std::vector<std::string>& args) {
    if (sectors.empty()) return dir.run(args);
    std::vector<std::string> argv = {"env", std::string("LD_PRELOAD=") + QUARNEL_BAD_SECTORS_SHIM,
                                     "QUARNEL_SHIM_FILE=" + dir.absolute("img.dd"),
                                     "QUARNEL_SHIM_SECTORS=" + sectors,
                                     shimSanitizerOption(),
                                     quarnelBinary()};
    argv.insert(argv.end(), args.begin(), args.end());
    return dir.runProgram("/usr/bin/env", argv);
  }

  // The outputs a JSON report lists: role, path, size and digest.
  std::vector<std::string> reportedOutputs(const std::string& report) {
    std::vector<std::string> listed;
    json j = json::parse(dir.read(report));
    for (const json& o : j["result"]["outputs"]) {
      listed.push_back(o["role"].get<std::string>() + " " + o["path"].get<std::string>() + " " +
                       std::to_string(o["size"].get<int64_t>()) + " " + o["sha256"].get<std::string>());
    }
    return listed;
  }

  // An output as the reports list it, from the file on disk.
  std::string onDisk(const std::string& role, const std::string& name) {
    std::string content = dir.read(name);
    return role + " " + name + " " + std::to_string(content.size()) + " " + hexDigest("sha256", content);
  }

  runDir dir;
};

// An unusable first line, a digest length no algorithm has, or a read
// that fails in the first listed range: nothing was compared, and the run
// leaves nothing but the files that were there, as a calc that never
// started does.
TEST_F(FailedRun, AVerifyThatEndsBeforeItsFirstComparisonLeavesNoFile) {
  dir.write("bad.csv", "zz,0,x\r\n");
  dir.write("short.csv", "abcd,0,4095\r\n");
  dir.write("Diffs-h.csv", kEarlier);
  const struct {
    std::string sectors;
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {"", {"verify", "img.dd", "bad.csv", "-r", "v.json"}, "./quarnel: error: zz,0,x\n"},
      {"", {"verify", "img.dd", "short.csv", "-d", "d.csv"}, "./quarnel: error: unknown hash type with digest length 2.\n"},
      {"10", {"verify", "img.dd", "h.csv", "-r", "v.json", "-r", "v.html", "-j", "1"},
       "\n" + errorPrefix() + "read img.dd at sector 10 (byte 5120): Input/output error\n"},
      {"10", {"verify", "img.dd", "h.csv", "-r", "v.json", "-j", "3"},
       "\n" + errorPrefix() + "read img.dd at sector 10 (byte 5120): Input/output error\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    runResult r = run(c.sectors, c.args);
    EXPECT_EQ(r.code, 255);
    EXPECT_TRUE(r.out.ends_with(c.out)) << r.out;
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"Diffs-h.csv", "bad.csv", "h.csv", "img.dd", "short.csv"}));
    EXPECT_EQ(dir.read("Diffs-h.csv"), kEarlier);
  }
}

// Stopped in its third range, verify keeps the diff file under its partial
// name, with the line of the second; the reports list that file, as it is
// on disk, and the error line names them.
TEST_F(FailedRun, AVerifyStoppedLaterNamesItsPartialDiffFile) {
  dir.write("Diffs-h.csv", kEarlier);
  for (const char* jobs : {"1", "3"}) {
    SCOPED_TRACE(jobs);
    runResult r = run("8200", {"verify", "img.dd", "h.csv", "-r", "v.json", "-r", "v.html", "-j", jobs});
    EXPECT_EQ(r.code, 255);
    EXPECT_TRUE(r.out.ends_with("\n" + errorPrefix() + "read img.dd at sector 8200 (byte 4198400): Input/output "
                                "error (reports of the failure: v.json.partial, v.html.partial)\n"))
        << r.out;
    EXPECT_EQ(dir.read("Diffs-h.csv.partial"), "4096,8191\r\n");
    EXPECT_EQ(dir.read("Diffs-h.csv"), kEarlier);
    EXPECT_EQ(reportedOutputs("v.json.partial"),
              (std::vector<std::string>{onDisk("diff file", "Diffs-h.csv.partial")}));
    std::string html = dir.read("v.html.partial");
    EXPECT_NE(html.find("<td><code>Diffs-h.csv.partial</code></td>"), std::string::npos) << html;
    EXPECT_EQ(html.find("<td><code>Diffs-h.csv</code></td>"), std::string::npos) << html;
  }
}

// calc's report of a failure lists the partial hash file with its own
// size and digest, never the earlier file under the finished name.
TEST_F(FailedRun, ACalcFailureReportListsThePartialHashFiles) {
  dir.write("Hashes-img.dd-md5.csv", kEarlier);
  runResult r = run("8200", {"calc", "img.dd", "md5", "sha1", "-s", "2M", "-j", "1", "-r", "c.json"});
  EXPECT_EQ(r.code, 255);
  EXPECT_TRUE(r.out.ends_with("\n" + errorPrefix() + "read img.dd at sector 8200 (byte 4198400): Input/output error "
                              "(incomplete hash files kept: Hashes-img.dd-md5.csv.partial, "
                              "Hashes-img.dd-sha1.csv.partial; reports of the failure: c.json.partial)\n"))
      << r.out;
  EXPECT_EQ(dir.read("Hashes-img.dd-md5.csv"), kEarlier);
  EXPECT_EQ(dir.read("Hashes-img.dd-md5.csv.partial"),
            expectedHashFile("md5", kImage.substr(0, 4 * MiB), 2 * MiB));
  EXPECT_EQ(reportedOutputs("c.json.partial"),
            (std::vector<std::string>{onDisk("output 1", "Hashes-img.dd-md5.csv.partial"),
                                      onDisk("output 2", "Hashes-img.dd-sha1.csv.partial")}));
}

}  // namespace
