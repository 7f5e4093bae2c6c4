// calc from the command line to the segment hash files, digests checked
// against OpenSSL one-shot digests of the same byte ranges.
#include <gtest/gtest.h>

#include <regex>

#include "testing/sample_digests.h"
#include "e2e/run_util.h"

namespace {

constexpr int64_t MiB = 1024 * 1024;

// Standard output of a run whose output is not a console: progress draws
// without bar, the final line with the elapsed time, then the summary.
void expectCalcOutput(const runResult& r, const std::string& input,
                      const std::vector<std::string>& outputs, const std::string& totalForm) {
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_EQ(r.err, "");
  std::string first = "\r 0 B / " + totalForm + "    0.00%";
  EXPECT_EQ(r.out.substr(0, first.size()), first);
  std::string names = outputs[0] + (outputs.size() > 1 ? ", " + outputs[1] : "");
  std::regex ending("\r " + totalForm + " / " + totalForm + "  100\\.00% [0-9]+s\n" +
                    "Segment hashes calculated\\. \nInput file: " + input +
                    "\\. Output file\\(s\\): " + names + "\n$");
  EXPECT_TRUE(std::regex_search(r.out, ending)) << r.out;
}

struct calcCase {
  const char* title;
  int64_t size;
  std::string segmentSize;  // as typed; empty for the default
  int64_t segmentBytes;
  std::vector<std::string> hashes;
};

TEST(Calc, SegmentHashFilesMatchReferenceDigests) {
  const std::vector<calcCase> cases = {
      {"10 MiB + 1000 bytes in 4M segments", 10 * MiB + 1000, "4M", 4 * MiB, {"md5", "sha1"}},
      {"size not a multiple of 512", 3000000, "2M", 2 * MiB, {"sha256"}},
      {"exact multiple of the segment size", 6 * MiB, "2M", 2 * MiB, {"sha512", "sha224"}},
      {"smaller than one segment", 1000, "", 4096 * MiB, {"sha384", "md5"}},
  };
  for (const calcCase& c : cases) {
    SCOPED_TRACE(c.title);
    runDir dir;
    std::string data = sampleBytes(c.size);
    dir.write("img.dd", data);
    std::vector<std::string> args = {"calc", "img.dd"};
    args.insert(args.end(), c.hashes.begin(), c.hashes.end());
    if (!c.segmentSize.empty()) args.insert(args.end(), {"-s", c.segmentSize});
    runResult r = dir.run(args);
    std::vector<std::string> outputs;
    for (const std::string& h : c.hashes) {
      std::string name = "Hashes-img.dd-" + h + ".csv";
      outputs.push_back(name);
      EXPECT_EQ(dir.read(name), expectedHashFile(h, data, c.segmentBytes)) << name;
    }
  }
}

TEST(Calc, TenMiBRunPrintsProgressAndSummary) {
  runDir dir;
  dir.write("img.dd", sampleBytes(10 * MiB + 1000));
  runResult r = dir.run({"calc", "img.dd", "sha1", "md5", "-s", "4M"});
  expectCalcOutput(r, "img.dd", {"Hashes-img.dd-sha1.csv", "Hashes-img.dd-md5.csv"}, "10.00 MB");
  // The files in the order given.
  r = dir.run({"calc", "img.dd", "md5", "sha1", "-s", "4M"});
  expectCalcOutput(r, "img.dd", {"Hashes-img.dd-md5.csv", "Hashes-img.dd-sha1.csv"}, "10.00 MB");
  // Three segments: (0, 4M), (4M, 4M), (8M, 2M + 1000).
  std::string md5 = dir.read("Hashes-img.dd-md5.csv");
  EXPECT_NE(md5.find(",0,8191\r\n"), std::string::npos);
  EXPECT_NE(md5.find(",8192,16383\r\n"), std::string::npos);
  EXPECT_NE(md5.find(",16384,20481\r\n"), std::string::npos);
}

TEST(Calc, OneAlgorithmSummaryNamesOneFile) {
  runDir dir;
  dir.write("img.dd", sampleBytes(3 * MiB));
  runResult r = dir.run({"calc", "img.dd", "sha256", "-s", "2M"});
  expectCalcOutput(r, "img.dd", {"Hashes-img.dd-sha256.csv"}, "3.00 MB");
}

TEST(Calc, OutputNames) {
  runDir dir;
  std::string data = sampleBytes(5000);
  dir.write("in/img.dd", data);
  dir.makeDir("out");
  // An input in another directory: the outputs go to the working directory.
  // Capitalised and repeated names: one file, named in lower case.
  runResult r = dir.run({"calc", "in/img.dd", "MD5", "md5"});
  expectCalcOutput(r, "in/img.dd", {"Hashes-img.dd-md5.csv"}, "4.88 KB");
  EXPECT_EQ(dir.read("Hashes-img.dd-md5.csv"), expectedHashFile("md5", data, 4096 * MiB));
  r = dir.run({"calc", "in/img.dd", "Sha1", "SHA256"});
  expectCalcOutput(r, "in/img.dd", {"Hashes-img.dd-sha1.csv", "Hashes-img.dd-sha256.csv"}, "4.88 KB");
  EXPECT_EQ(dir.read("Hashes-img.dd-sha256.csv"), expectedHashFile("sha256", data, 4096 * MiB));
  // An output prefix with a directory, exactly as typed.
  r = dir.run({"calc", "in/img.dd", "sha1", "--opref", "out/case"});
  expectCalcOutput(r, "in/img.dd", {"out/case-sha1.csv"}, "4.88 KB");
  EXPECT_EQ(dir.read("out/case-sha1.csv"), expectedHashFile("sha1", data, 4096 * MiB));
}

TEST(Calc, ExistingOutputIsOverwritten) {
  runDir dir;
  std::string data = sampleBytes(2000);
  dir.write("img.dd", data);
  dir.write("Hashes-img.dd-md5.csv", std::string(100000, 'x'));
  ASSERT_EQ(dir.run({"calc", "img.dd", "md5"}).code, 0);
  EXPECT_EQ(dir.read("Hashes-img.dd-md5.csv"), expectedHashFile("md5", data, 4096 * MiB));
}

// A second output that cannot be created stops the run before the first
// one is created (and before any byte is read).
TEST(Calc, EveryOutputIsCheckedBeforeTheFirstIsCreated) {
  runDir dir;
  dir.write("img.dd", sampleBytes(5000));
  dir.makeDir("Hashes-img.dd-sha1.csv");
  runResult r = dir.run({"calc", "img.dd", "md5", "sha1"});
  EXPECT_EQ(r.code, 255);
  EXPECT_EQ(r.out.rfind("./quarnel: error: open Hashes-img.dd-sha1.csv: ", 0), 0u) << r.out;
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"Hashes-img.dd-sha1.csv", "img.dd"}));
}

// An output name that leads to a device is refused before anything is
// read or written.
TEST(Calc, OutputThatIsADeviceIsRefusedAtOnce) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no /dev/full";
#endif
  runDir dir;
  dir.write("img.dd", sampleBytes(4 * MiB));
  dir.symlink("/dev/full", "Hashes-img.dd-md5.csv");
  runResult r = dir.run({"calc", "img.dd", "md5", "-s", "2M"});
  EXPECT_EQ(r.code, 255);
  EXPECT_EQ(r.out, "./quarnel: error: Hashes-img.dd-md5.csv is not a regular file\n");
}

// A link at the partial name (planted, or left by anyone) is a name to
// replace, never a way to another file: the file it led to keeps its
// content and the run publishes its own file.
TEST(Calc, ALinkAtThePartialNameIsReplacedNotFollowed) {
  runDir dir;
  std::string image = sampleBytes(4 * MiB);
  dir.write("img.dd", image);
  dir.write("victim.txt", "keep me");
  dir.link(dir.absolute("victim.txt"), "Hashes-img.dd-md5.csv.partial");
  runResult r = dir.run({"calc", "img.dd", "md5", "-s", "2M"});
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(dir.read("victim.txt"), "keep me");
  EXPECT_EQ(dir.read("Hashes-img.dd-md5.csv"), expectedHashFile("md5", image, 2 * MiB));
  EXPECT_FALSE(dir.exists("Hashes-img.dd-md5.csv.partial"));
}

}  // namespace

namespace {

// --quiet: the same files, and on the console the summary alone, no
// progress frame; a verify of a changed image says its summary the same way.
TEST(Calc, QuietShowsTheSummaryAlone) {
  runDir dir;
  std::string data = sampleBytes(6 * MiB);
  dir.write("img.dd", data);
  runResult calc = dir.run({"calc", "img.dd", "md5", "-s", "2M", "-q"});
  ASSERT_EQ(calc.code, 0) << calc.out;
  EXPECT_EQ(calc.out, "Segment hashes calculated. \nInput file: img.dd. Output file(s): Hashes-img.dd-md5.csv\n");
  EXPECT_EQ(dir.read("Hashes-img.dd-md5.csv"), expectedHashFile("md5", data, 2 * MiB));
  dir.patch("img.dd", 3 * MiB, "x");
  runResult verify = dir.run({"verify", "--quiet", "img.dd", "Hashes-img.dd-md5.csv"});
  EXPECT_EQ(verify.code, 1);
  EXPECT_EQ(verify.out,
            "Segment hashes verified. \nInput data file: img.dd. Input hashes file: Hashes-img.dd-md5.csv. \n"
            "Number of different segments: 1. Different segments written to Diffs-Hashes-img.dd-md5.csv.\n");
}

}  // namespace
