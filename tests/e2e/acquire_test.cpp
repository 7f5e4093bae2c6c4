// acquire from the command line: one read of the source writes the image in
// the format its name chooses and the hash files calc would write, byte for
// byte; the image is read back and proven; what would write to the source
// or cannot be written is refused before anything is read, nothing left.
#include <gtest/gtest.h>

#include <algorithm>

#include "base/cores.h"
#include "base/strings.h"
#include "e2e/run_util.h"
#include "testing/sample_digests.h"

namespace {

constexpr int64_t MiB = 1024 * 1024;

// Three segments of 2 MiB, the last one of 1 MiB and two sectors: whole
// sectors, as an EWF image keeps them.
const std::string& source() {
  static const std::string bytes = sampleBytes(5 * MiB + 1024, 11);
  return bytes;
}

std::string joined(const runDir& dir, const std::vector<std::string>& parts) {
  std::string all;
  for (const std::string& part : parts) all += dir.read(part);
  return all;
}

// An EWF image stores the whole source's digests, which the summary shows.
std::string summaryOf(const std::string& target, const std::vector<std::string>& files, bool whole) {
  std::string names;
  for (const std::string& f : files) names += (names.empty() ? "" : ", ") + f;
  std::string digests =
      whole ? "\nWhole image md5: " + hexDigest("md5", source()) + "\nWhole image sha1: " + hexDigest("sha1", source())
            : "";
  return "Segment hashes calculated. \nInput file: src.img. Output file(s): Hashes-src.img-md5.csv, "
         "Hashes-src.img-sha1.csv" +
         digests + "\nImage file(s): " + names + "\nImage verified: every segment of " + target +
         " equals the source.\n";
}

// The hash files are those of the source, and those calc writes.
void expectCalcsHashFiles(const runDir& dir) {
    EXPECT_EQ(dir.read("Hashes-src.img-md5.csv"), expectedHashFile("md5", source(), 2 * MiB));
    EXPECT_EQ(dir.read("Hashes-src.img-sha1.csv"), expectedHashFile("sha1", source(), 2 * MiB));
    runResult calc = dir.run({"calc", "-q", "src.img", "md5", "sha1", "-s", "2M", "-o", "calc"});
    ASSERT_EQ(calc.code, 0) << calc.err;
    EXPECT_EQ(dir.read("Hashes-src.img-md5.csv"), dir.read("calc-md5.csv"));
    EXPECT_EQ(dir.read("Hashes-src.img-sha1.csv"), dir.read("calc-sha1.csv"));
}

class AcquireE2E : public ::testing::Test {
 protected:
  void SetUp() override { dir.write("src.img", source()); }

  runDir dir;
};

struct formatCase {
  const char* title;
  std::string target;
  std::vector<std::string> options;
  std::vector<std::string> files;  // the image's files, in order
  bool raw;                        // its files joined are the source
};

TEST(Acquire, EveryFormatHoldsTheSourceAndReadsBackAsItThroughMedia) {
  const std::vector<formatCase> cases = {
      {"one raw file", "disk.dd", {}, {"disk.dd"}, true},
      {"one raw file, written by three jobs at their offsets", "disk.dd", {"-j", "3"}, {"disk.dd"}, true},
      {"split, written by two jobs, parts across segments", "disk.001", {"-j", "2", "--split", "3000000"},
       {"disk.001", "disk.002"}, true},
      {"split, numeric", "disk.001", {"--split", "2M"}, {"disk.001", "disk.002", "disk.003"}, true},
      {"split from zero, parts not on segment bounds", "disk.000", {"--split", "3000000"},
       {"disk.000", "disk.001"}, true},
      {"split, alphabetic", "disk.aa", {"--split", "4M"}, {"disk.aa", "disk.ab"}, true},
      {"EWF, uncompressed", "disk.E01", {}, {"disk.E01"}, false},
      {"EWF, fast", "disk.E01", {"--compress", "fast"}, {"disk.E01"}, false},
      {"EWF, best, segments of 2 MiB", "disk.E01", {"--compress", "best", "--split", "2M"},
       {"disk.E01", "disk.E02", "disk.E03"}, false},
      {"EWF, fast, chunks compressed by four jobs", "disk.E01", {"--compress", "fast", "-j", "4"}, {"disk.E01"},
       false},
      {"EWF, best, segments of 2 MiB, chunks compressed by one job per core", "disk.E01",
       {"--compress", "best", "--split", "2M", "-j", "0"}, {"disk.E01", "disk.E02", "disk.E03"}, false},
  };
  for (const formatCase& c : cases) {
    SCOPED_TRACE(c.title);
    runDir dir;
    dir.write("src.img", source());
    std::vector<std::string> args = {"acquire", "-q", "src.img", c.target, "md5", "sha1", "-s", "2M"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    runResult r = dir.run(args);
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, summaryOf(c.target, c.files, !c.raw));
    if (c.raw) {
      EXPECT_EQ(joined(dir, c.files), source());
    }
    expectCalcsHashFiles(dir);
    runResult back = dir.run({"calc", "-q", "--media", c.target, "md5", "-s", "2M", "-o", "back"});
    ASSERT_EQ(back.code, 0) << back.out << back.err;
    EXPECT_EQ(dir.read("back-md5.csv"), dir.read("Hashes-src.img-md5.csv"));
    std::vector<std::string> expected = {"Hashes-src.img-md5.csv", "Hashes-src.img-sha1.csv", "back-md5.csv",
                                         "calc-md5.csv", "calc-sha1.csv", "src.img"};
    expected.insert(expected.end(), c.files.begin(), c.files.end());
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> entries = dir.entries();
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, expected);
  }
}

TEST_F(AcquireE2E, VerifyImageNoSaysTheImageWasNotVerified) {
  runResult r = dir.run({"acquire", "-q", "src.img", "disk.dd", "md5", "-s", "2M", "--verify-image=no"});
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  std::string tail = "\nImage file(s): disk.dd\nImage not verified: disk.dd was not read back (--verify-image=no).\n";
  ASSERT_GE(r.out.size(), tail.size());
  EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
  EXPECT_EQ(dir.read("disk.dd"), source());
}

TEST_F(AcquireE2E, TheCaseLogAndTheReportsRecordTheImageAndItsCheck) {
  runResult r = dir.run({"acquire", "-q", "src.img", "disk.E01", "md5", "-s", "2M", "-l", "case.log", "-r",
                         "run.json", "-r", "run.xml"});
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  std::string log = dir.read("case.log");
  for (const char* line : {"\ncommand: acquire\n", "\nimage written: disk.E01\n",
                           "\nimage check: verified: 3 segments read back equal the source\n"}) {
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
  }
  std::string json = dir.read("run.json");
  EXPECT_NE(json.find("\"imageFiles\":[\"disk.E01\"]"), std::string::npos) << json;
  EXPECT_NE(json.find("\"imageCheck\":\"verified: 3 segments read back equal the source\""), std::string::npos);
  EXPECT_NE(dir.read("run.xml").find("image_check=\"verified: 3 segments read back equal the source\""),
            std::string::npos);
}

// The read of an EWF target stays one, whatever --jobs says; it gives the
// threads that compress the image's chunks, by default one per usable core.
TEST_F(AcquireE2E, TheCaseLogSaysHowManyThreadsCompressAnEwfImage) {
  const std::string inOrder = "1 (an EWF image is written in order, from one read that digests the whole source";
  int cores = std::min(platform::usableCores(), 16);
  const std::string perCore = cores == 1 ? inOrder + ")" : inOrder + formatString("; %d threads compress its chunks)", cores);
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{}, perCore},
      {{"-j", "0"}, perCore},
      {{"-j", "1"}, "1 (an EWF image is written in order, from one read that digests the whole source)"},
      {{"-j", "4"},
       "1 (an EWF image is written in order, from one read that digests the whole source; 4 threads compress its "
       "chunks)"},
      {{"-j", "40"},
       "1 (an EWF image is written in order, from one read that digests the whole source; 16 threads compress its "
       "chunks)"},
  };
  for (const auto& [jobs, logged] : cases) {
    SCOPED_TRACE(logged);
    runDir here;
    here.write("src.img", source());
    std::vector<std::string> args = {"acquire", "-q", "src.img", "disk.E01", "md5", "-s", "2M", "--compress",
                                     "fast", "-l", "case.log"};
    args.insert(args.end(), jobs.begin(), jobs.end());
    runResult r = here.run(args);
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    std::string log = here.read("case.log");
    EXPECT_NE(log.find("\njobs: " + logged + "\n"), std::string::npos) << log;
  }
}

struct refusalCase {
  const char* title;
  std::vector<std::string> args;
  std::string error;  // the whole standard error after the program's name
};

TEST_F(AcquireE2E, RefusedBeforeReadingWithNothingWritten) {
  const std::vector<refusalCase> cases = {
      {"the target is the source", {"src.img", "src.img", "md5"},
       "image file src.img is the input file itself, refusing to overwrite it."},
      {"the source under another spelling", {"src.img", "./src.img", "md5"},
       "image file ./src.img is the input file itself, refusing to overwrite it."},
      {"the target is a hash file of the run", {"src.img", "Hashes-src.img-md5.csv", "md5"},
       "image file Hashes-src.img-md5.csv is also Hashes-src.img-md5.csv, refusing to overwrite it."},
      {"a split set without a part size", {"src.img", "disk.001", "md5"},
       "target disk.001 names a split raw image: --split SIZE gives the size of its parts."},
      {"compression of a raw image", {"src.img", "disk.dd", "md5", "--compress", "fast"},
       "--compress is for EWF targets (NAME.E01); disk.dd is a raw image."},
      {"an unknown compression", {"src.img", "disk.E01", "md5", "--compress", "huge"},
       "--compress huge: expected none, fast or best."},
      {"resuming an EWF image", {"src.img", "disk.E01", "md5", "--resume"},
       "cannot resume an EWF acquisition: the image stores digests of the whole source, which a resumed run does "
       "not read; run it again without --resume."},
      {"a verify-image value", {"src.img", "disk.dd", "md5", "--verify-image=maybe"},
       "invalid value maybe for --verify-image: use yes or no"},
  };
  for (const refusalCase& c : cases) {
    SCOPED_TRACE(c.title);
    std::vector<std::string> args = {"acquire"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    runResult r = dir.run(args);
    EXPECT_EQ(r.code, 255);
    // Errors go to standard output, as in every command.
    EXPECT_EQ(r.out, "./quarnel: error: " + c.error + "\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"src.img"});
    EXPECT_EQ(dir.read("src.img"), source());
  }
}

}  // namespace
