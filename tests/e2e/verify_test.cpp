// verify from the command line: hash files made by calc, then altered, and
// hand-made hash files with every kind of unusable line.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <regex>

#include "testing/sample_digests.h"
#include "e2e/run_util.h"

namespace {

constexpr int64_t MiB = 1024 * 1024;

const char kPercentageMessage[] =
    "Progress percentage is different from 100 due to overlapping or lack of segments in hashes "
    "file (different data size was expected to be processed).\n";

std::string summary(const std::string& input, const std::string& hashes, int diffs,
                    const std::string& diffName = "", int errors = 0) {
  std::string s = "Segment hashes verified. \nInput data file: " + input +
                  ". Input hashes file: " + hashes +
                  ". \nNumber of different segments: " + std::to_string(diffs) + ". ";
  if (diffs > 0) s += "Different segments written to " + diffName + ".";
  if (errors > 0) s += "\nErrors during verify: " + std::to_string(errors) + ".";
  return s + "\n";
}

// The line before the summary when the listed ranges leave bytes unread.
std::string notCovered(const std::string& what) { return "Not covered by the hash file: " + what + ".\n"; }

// What follows the last progress draw: the final line without bar (standard
// output is no console here), then the summary.
void expectEnding(const runResult& r, const std::string& finalCounters, const std::string& percent,
                  const std::string& text) {
  std::string out = r.out;
  size_t lastDraw = out.rfind('\r');
  ASSERT_NE(lastDraw, std::string::npos) << out;
  std::regex finalLine("\r " + finalCounters + " +" + percent + "% [0-9]+s\n");
  std::string tail = out.substr(lastDraw);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(tail, m, finalLine) && m.position(0) == 0) << tail;
  EXPECT_EQ(tail.substr(m.length(0)), text);
}

std::string flipByte(std::string data, int64_t offset) {
  data[offset] = static_cast<char>(data[offset] ^ 0x5a);
  return data;
}

class Verify : public ::testing::Test {
 protected:
  void SetUp() override {
    data_ = sampleBytes(10 * MiB + 1000);
    dir_.write("img.dd", data_);
    ASSERT_EQ(dir_.run({"calc", "img.dd", "md5", "-s", "2M"}).code, 0);
    hashes_ = dir_.read("Hashes-img.dd-md5.csv");
  }
  std::string line(int64_t first, int64_t last, const std::string& algorithm = "md5") {
    int64_t start = first * 512;
    std::string bytes = data_.substr(start, (last - first + 1) * 512);
    return hexDigest(algorithm, bytes) + "," + std::to_string(first) + "," + std::to_string(last) + "\r\n";
  }
  runDir dir_;
  std::string data_;
  std::string hashes_;
};

TEST_F(Verify, UnchangedImageHasNoDifferences) {
  runResult r = dir_.run({"verify", "img.dd", "Hashes-img.dd-md5.csv"});
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out.substr(0, 25), "\r 0 B / 10.00 MB    0.00%");
  expectEnding(r, "10.00 MB / 10.00 MB", "100\\.00", summary("img.dd", "Hashes-img.dd-md5.csv", 0));
  ASSERT_TRUE(dir_.exists("Diffs-Hashes-img.dd-md5.csv")) << "a verdict publishes its diff file, empty";
  EXPECT_EQ(dir_.read("Diffs-Hashes-img.dd-md5.csv"), "");
}

TEST_F(Verify, OneFlippedByteGivesOneDifferenceLine) {
  dir_.write("img.dd", flipByte(data_, 5 * MiB + 17));
  runResult r = dir_.run({"verify", "img.dd", "Hashes-img.dd-md5.csv"});
  EXPECT_EQ(r.code, 1) << r.out;
  expectEnding(r, "10.00 MB / 10.00 MB", "100\\.00",
               summary("img.dd", "Hashes-img.dd-md5.csv", 1, "Diffs-Hashes-img.dd-md5.csv"));
  EXPECT_EQ(dir_.read("Diffs-Hashes-img.dd-md5.csv"), "8192,12287\r\n");
}

TEST_F(Verify, LinesInAnyOrderOverlappingOrWithGapsAreEachReadFromTheirPlace) {
  // Reordered, an overlapping range, a gap (sectors 8192-16383 unlisted),
  // and the last partial sector: 8 MiB + 1000 bytes read.
  dir_.write("h.csv", line(16384, 20481) + line(0, 4095) + line(2048, 6143) + line(4096, 8191));
  runResult r = dir_.run({"verify", "img.dd", "h.csv"});
  EXPECT_EQ(r.code, 0) << r.out;
  expectEnding(r, "8.00 MB / 10.00 MB", "80\\.00",
               kPercentageMessage + notCovered("4,194,304 bytes in 1 gap") + summary("img.dd", "h.csv", 0));
}

TEST_F(Verify, HashFileOfHalfTheInputEndsAtFiftyPercent) {
  dir_.write("half.csv", line(0, 4095) + line(4096, 8191) + line(8192, 10239));
  dir_.write("img.dd", data_.substr(0, 10 * MiB));
  runResult r = dir_.run({"verify", "img.dd", "half.csv"});
  EXPECT_EQ(r.code, 0) << r.out;
  expectEnding(r, "5.00 MB / 10.00 MB", "50\\.00",
               kPercentageMessage + notCovered("5,242,880 bytes after sector 10239") +
                   summary("img.dd", "half.csv", 0));
}

TEST_F(Verify, UnusableLinesGoToTheDiffFileInHashFileOrder) {
  std::string bad =
      line(0, 4095) +
      "a\"b,1,2\r\n"                      // bare quote; the rest, b,1,2, is a line of its own
      "\"ab\"c,1,2\r\n"                   // extraneous quote; the rest, ,1,2, has an empty digest
      "ab,0\r\n"                          // wrong number of fields
      "abc,0,0\r\n"                       // odd number of hex digits
      "ab,5,4\r\n"                        // endLba below startLba
      "ab,0,99999999999999999999\r\n"     // out of range
      + line(4096, 8191) +
      "ab,20480,20482\r\n";               // past the end of the input
  dir_.write("bad.csv", bad);
  dir_.write("img.dd", flipByte(data_, 3 * MiB));
  runResult r = dir_.run({"verify", "img.dd", "bad.csv"});
  // Two differences (the empty digest and the flipped segment) and eight
  // unusable lines: ten segments that did not verify.
  EXPECT_EQ(r.code, 10) << r.out;
  expectEnding(r, "4.00 MB / 10.00 MB", "40\\.01",
               kPercentageMessage + notCovered("6,292,456 bytes after sector 8191") +
                   summary("img.dd", "bad.csv", 2, "Diffs-bad.csv", 8));
  EXPECT_EQ(dir_.read("Diffs-bad.csv"),
            "\"Error in line 2: line 2, column 1: bare \"\" in non-quoted-field\"\r\n"
            "\"Error in line 3: b,1,2\"\r\n"
            "\"Error in line 4: line 4, column 3: extraneous \"\" in field\"\r\n"
            "1,2\r\n"
            "\"Error in line 6: line 6, column 0: wrong number of fields in line\"\r\n"
            "\"Error in line 7: abc,0,0\"\r\n"
            "\"Error in line 8: ab,5,4\"\r\n"
            "\"Error in line 9: segment with range (0, 9223372036854775807) exceeds input file range\"\r\n"
            "4096,8191\r\n"
            "\"Error in line 11: segment with range (20480, 20482) exceeds input file range\"\r\n");
}

// An image cut short after calc leaves every line that reaches past the new
// end unverified: each counts in the exit code, which 0 would belie.
TEST_F(Verify, ImageCutShortAfterCalcDoesNotExitZero) {
  dir_.write("img.dd", data_.substr(0, 512));
  runResult r = dir_.run({"verify", "img.dd", "Hashes-img.dd-md5.csv"});
  EXPECT_EQ(r.code, 6) << r.out;
  const std::string first = "\"Error in line 1: segment with range (0, 4095) exceeds input file range\"\r\n";
  EXPECT_EQ(dir_.read("Diffs-Hashes-img.dd-md5.csv").substr(0, first.size()), first);
}

// A range that starts before the image (a negative start sector) is one
// unusable line, as one past the end is; it takes no other line's verdict
// with it, whatever --jobs.
TEST_F(Verify, NegativeStartSectorIsOneUnusableLine) {
  std::string digest = line(0, 4095).substr(0, line(0, 4095).find(','));
  dir_.write("neg.csv", line(0, 4095) + digest + ",-1,4095\r\n" + line(4096, 8191));
  for (const char* jobs : {"1", "0"}) {
    SCOPED_TRACE(std::string("--jobs ") + jobs);
    runResult r = dir_.run({"verify", "img.dd", "neg.csv", "-j", jobs});
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_EQ(dir_.read("Diffs-neg.csv"),
              "\"Error in line 2: segment with range (-1, 4095) exceeds input file range\"\r\n");
  }
}

// A line far longer than any real one is one unusable line; the lines after
// it are read as usual.
TEST_F(Verify, MegabyteLineIsOneErrorLine) {
  std::string commas(1 << 20, ',');
  dir_.write("long.csv", line(0, 4095) + commas + "\r\n\"" + commas + "\"\r\n" + line(4096, 8191));
  runResult r = dir_.run({"verify", "img.dd", "long.csv"});
  EXPECT_EQ(r.code, 2) << r.out;
  EXPECT_EQ(dir_.read("Diffs-long.csv"),
            "\"Error in line 2: line 2, column 65537: record longer than 65536 characters\"\r\n"
            "\"Error in line 3: line 3, column 65537: record longer than 65536 characters\"\r\n");
}

TEST_F(Verify, LaterDigestOfAnotherLengthIsADifference) {
  dir_.write("mixed.csv", line(0, 4095) + line(4096, 8191, "sha1"));
  runResult r = dir_.run({"verify", "img.dd", "mixed.csv", "-d", "out"});
  EXPECT_EQ(r.code, 1) << r.out;
  EXPECT_EQ(dir_.read("out.csv"), "4096,8191\r\n");
}

TEST_F(Verify, UnusableFirstLineIsFatalBeforeTheInputIsRead) {
  struct fatalCase {
    std::string content;
    std::string message;
  };
  const std::vector<fatalCase> cases = {
      {"ab,0\r\n" + hashes_, "line 1, column 0: wrong number of fields in line"},
      {"\r\nabc,0,0\r\n", "abc,0,0"},
      {"0123456789,0,0\r\n", "unknown hash type with digest length 5."},
  };
  for (const fatalCase& c : cases) {
    dir_.write("first.csv", c.content);
    runResult r = dir_.run({"verify", "img.dd", "first.csv"});
    EXPECT_EQ(r.code, 255);
    EXPECT_EQ(r.out, "./quarnel: error: " + c.message + "\n");
    EXPECT_FALSE(dir_.exists("Diffs-first.csv"));
  }
}

// As PowerShell 5.1 saves text: UTF-8 with a byte order mark reads as the
// file itself; UTF-16 is refused with how to save it instead.
TEST_F(Verify, HashFilesWithByteOrderMarks) {
  dir_.write("bom.csv", "\xEF\xBB\xBF" + hashes_);
  runResult r = dir_.run({"verify", "img.dd", "bom.csv"});
  EXPECT_EQ(r.code, 0) << r.out;
  std::string utf16 = "\xFF\xFE";
  for (char c : hashes_) utf16 += std::string{c, '\0'};
  dir_.write("utf16.csv", utf16);
  r = dir_.run({"verify", "img.dd", "utf16.csv"});
  EXPECT_EQ(r.code, 255);
  EXPECT_EQ(r.out,
            "./quarnel: error: utf16.csv: the file is UTF-16 text; save it as ASCII or UTF-8, e.g. "
            "in PowerShell with Set-Content -Encoding ascii or Out-File -Encoding ascii\n");
  EXPECT_FALSE(dir_.exists("Diffs-utf16.csv"));
  // Without the mark, little and big endian alike.
  std::string little, big;
  for (char c : hashes_) {
    little += std::string{c, '\0'};
    big += std::string{'\0', c};
  }
  for (const auto& [name, text] : {std::pair{"le.csv", little}, std::pair{"be.csv", big}}) {
    dir_.write(name, text);
    r = dir_.run({"verify", "img.dd", name});
    EXPECT_EQ(r.code, 255);
    EXPECT_EQ(r.out, std::string("./quarnel: error: ") + name +
                         ": the file is UTF-16 text; save it as ASCII or UTF-8, e.g. in PowerShell with "
                         "Set-Content -Encoding ascii or Out-File -Encoding ascii\n");
  }
}

TEST_F(Verify, TwoRunsWriteByteIdenticalDiffFiles) {
  dir_.write("img.dd", flipByte(flipByte(data_, 0), 9 * MiB));
  dir_.write("h.csv", hashes_ + "x,1,1\r\n");
  ASSERT_EQ(dir_.run({"verify", "img.dd", "h.csv", "-d", "one.CSV"}).code, 3);
  ASSERT_EQ(dir_.run({"verify", "img.dd", "h.csv", "-d", "two"}).code, 3);
  EXPECT_EQ(dir_.read("one.CSV"), "0,4095\r\n16384,20479\r\n\"Error in line 7: x,1,1\"\r\n");
  EXPECT_EQ(dir_.read("one.CSV"), dir_.read("two.csv"));
}

TEST_F(Verify, DiffFileNames) {
  dir_.write("img.dd", flipByte(data_, 0));
  dir_.write("sub/hashes.v2.csv", hashes_);
  dir_.write("sub/plain", hashes_);
  ASSERT_EQ(dir_.run({"verify", "img.dd", "sub/hashes.v2.csv"}).code, 1);
  EXPECT_TRUE(dir_.exists("Diffs-hashes.v2.csv"));
  ASSERT_EQ(dir_.run({"verify", "img.dd", "sub/plain"}).code, 1);
  EXPECT_TRUE(dir_.exists("Diffs-plain.csv"));
  ASSERT_EQ(dir_.run({"verify", "img.dd", "sub/plain", "-d", "sub/r.txt"}).code, 1);
  EXPECT_TRUE(dir_.exists("sub/r.txt.csv"));
}

// An image of exactly 10 MiB and its hash file of 2 MiB segments: the
// image may grow, and hand-made hash files may leave parts of it out.
class VerifyCoverage : public ::testing::Test {
 protected:
  void SetUp() override {
    data_ = sampleBytes(10 * MiB);
    dir_.write("img.dd", data_);
    ASSERT_EQ(dir_.run({"calc", "img.dd", "md5", "-s", "2M"}).code, 0);
  }
  std::string line(int64_t first, int64_t last) {
    return hexDigest("md5", data_.substr(first * 512, (last - first + 1) * 512)) + "," + std::to_string(first) +
           "," + std::to_string(last) + "\r\n";
  }
  runDir dir_;
  std::string data_;
};

// 1 MiB appended after calc: every listed segment matches, so the exit code
// stays 0, but the console, the case log and every report say what was not
// read; with --complete it counts as one segment not verified.
TEST_F(VerifyCoverage, GrownImageIsSaidSoAndCountsWithComplete) {
  dir_.write("img.dd", data_ + sampleBytes(MiB));
  const std::string what = "1,048,576 bytes after sector 20479";
  const std::string verdict = "Every listed segment matches; " + what + " are not covered";
  struct grownCase {
    std::vector<std::string> options;
    int code;
    std::string note;
  };
  const grownCase cases[] = {
      {{}, 0, what},
      {{"--complete"}, 1, what + "; counted as not verified (--complete)"},
  };
  for (const grownCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.options));
    const std::string logName = "case" + std::to_string(c.code) + ".log";
    std::vector<std::string> args = {"verify", "img.dd", "Hashes-img.dd-md5.csv", "-l", logName,
                                     "-r", "v.json", "-r", "v.html", "-r", "v.xml"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    runResult r = dir_.run(args);
    EXPECT_EQ(r.code, c.code) << r.out;
    expectEnding(r, "10.00 MB / 11.00 MB", "90\\.91",
                 kPercentageMessage + notCovered(c.note) + summary("img.dd", "Hashes-img.dd-md5.csv", 0));
    std::string log = dir_.read(logName);
    EXPECT_NE(log.find("\ncovered bytes: 10485760\nnot covered: " + c.note + "\ndiff file: "), std::string::npos)
        << log;
    EXPECT_NE(log.find("\nexit code: " + std::to_string(c.code) + "\n"), std::string::npos) << log;
    nlohmann::json j = nlohmann::json::parse(dir_.read("v.json"));
    EXPECT_EQ(j["result"]["verdict"], verdict);
    EXPECT_EQ(j["result"]["exitCode"], c.code);
    EXPECT_EQ(j["result"]["uncovered"],
              nlohmann::json({{"bytes", MiB}, {"gaps", 0}, {"gapBytes", 0}, {"tailStart", 10 * MiB},
                              {"tailBytes", MiB}, {"counted", c.code == 1}}));
    EXPECT_NE(dir_.read("v.html").find("<p class=\"verdict partial\">" + verdict + "</p>"), std::string::npos);
    EXPECT_NE(dir_.read("v.xml").find(" covered_bytes=\"10485760\" uncovered_bytes=\"1048576\" "
                                      "uncovered_gaps=\"0\" uncovered_tail_bytes=\"1048576\" verdict=\"" + verdict + "\">"),
              std::string::npos);
  }
}

// Gaps between the listed ranges are unread bytes too, alone or with a
// tail; --complete adds one to whatever else did not verify.
TEST_F(VerifyCoverage, GapsAndTailsAreSaidAndCountedWithComplete) {
  struct gapCase {
    const char* name;
    std::string hashes;
    bool complete;
    int code;
    std::string note;
  };
  const gapCase cases[] = {
      {"a gap in the middle", line(0, 4095) + line(8192, 20479), true, 1, "2,097,152 bytes in 1 gap"},
      {"a gap, without --complete", line(0, 4095) + line(8192, 20479), false, 0, "2,097,152 bytes in 1 gap"},
      {"a gap before the first range and a tail", line(4096, 8191) + line(12288, 16383), true, 1,
       "4,194,304 bytes in 2 gaps and 2,097,152 bytes after sector 16383"},
      {"a gap and a differing segment", line(0, 4095) + line(8192, 12287) + "00" + line(12288, 16383).substr(2) +
       line(16384, 20479), true, 2, "2,097,152 bytes in 1 gap"},
  };
  for (const gapCase& c : cases) {
    SCOPED_TRACE(c.name);
    dir_.write("h.csv", c.hashes);
    std::vector<std::string> args = {"verify", "img.dd", "h.csv"};
    if (c.complete) args.push_back("--complete");
    runResult r = dir_.run(args);
    EXPECT_EQ(r.code, c.code) << r.out;
    std::string note = c.note + (c.complete ? "; counted as not verified (--complete)" : "");
    size_t summaryAt = r.out.find("Segment hashes verified.");
    ASSERT_NE(summaryAt, std::string::npos) << r.out;
    EXPECT_TRUE(r.out.substr(0, summaryAt).ends_with(kPercentageMessage + notCovered(note))) << r.out;
  }
}

// A hash file that covers the image gives the same console output, diff
// file and verdict with --complete as without, and no line more.
TEST_F(VerifyCoverage, CoveredImageIsTheSameWithComplete) {
  for (const std::vector<std::string>& options : {std::vector<std::string>{}, {"--complete"}}) {
    SCOPED_TRACE(testing::PrintToString(options));
    std::vector<std::string> args = {"verify", "img.dd", "Hashes-img.dd-md5.csv", "-r", "v.json", "-l", "case.log"};
    args.insert(args.end(), options.begin(), options.end());
    runResult r = dir_.run(args);
    EXPECT_EQ(r.code, 0) << r.out;
    expectEnding(r, "10.00 MB / 10.00 MB", "100\\.00", summary("img.dd", "Hashes-img.dd-md5.csv", 0));
    EXPECT_EQ(dir_.read("Diffs-Hashes-img.dd-md5.csv"), "");
    nlohmann::json j = nlohmann::json::parse(dir_.read("v.json"));
    EXPECT_EQ(j["result"]["verdict"], "Unchanged: every listed byte was read and matched");
    EXPECT_EQ(j["result"]["uncovered"]["bytes"], 0);
    EXPECT_EQ(dir_.read("case.log").find("not covered"), std::string::npos);
  }
}

// Sector 0 listed thirty times covers 512 bytes, not thirty sectors: the
// map shows the rest of its column as not covered, and the share is 0.00%.
TEST_F(VerifyCoverage, ARangeListedThirtyTimesCoversItsBytesOnce) {
  std::string hashes;
  for (int i = 0; i < 30; i++) hashes += line(0, 0);
  dir_.write("h30.csv", hashes);
  runResult r = dir_.run({"verify", "img.dd", "h30.csv", "-r", "v.json", "-r", "v.html"});
  EXPECT_EQ(r.code, 0) << r.out;
  nlohmann::json j = nlohmann::json::parse(dir_.read("v.json"));
  EXPECT_EQ(j["result"]["coveredBytes"], 512);
  EXPECT_EQ(j["result"]["coveredShare"], "0.00%");
  EXPECT_EQ(j["result"]["uncovered"]["tailBytes"], 10 * MiB - 512);
  std::string html = dir_.read("v.html");
  EXPECT_EQ(html.find("<title>matched"), std::string::npos) << html;
  EXPECT_NE(html.find("<title>not covered by the hash file: bytes 0 to 10485759 (sectors 0 to 20479), 512 of them "
                      "covered; 30 matched</title>"),
            std::string::npos);
  EXPECT_NE(html.find("they cover 0.00% of the image"), std::string::npos);
}

// 300 segments of 2 MiB over a sparse image, each with one changed byte:
// 300 difference lines, and the exit code stops at 254.
TEST(VerifySlow, ThreeHundredDifferencesExitWith254) {
  runDir dir(sparseFileBase());
  dir.resize("zero.img", 600 * MiB);
  ASSERT_EQ(dir.run({"calc", "zero.img", "md5", "-s", "2M"}).code, 0);
  for (int i = 0; i < 300; i++) dir.patch("zero.img", i * 2 * MiB + 4096, "x");
  runResult r = dir.run({"verify", "zero.img", "Hashes-zero.img-md5.csv"});
  EXPECT_EQ(r.code, 254);
  std::string expected;
  for (int i = 0; i < 300; i++) expected += std::to_string(i * 4096) + "," + std::to_string(i * 4096 + 4095) + "\r\n";
  EXPECT_EQ(dir.read("Diffs-Hashes-zero.img-md5.csv"), expected);
  expectEnding(r, "600.00 MB / 600.00 MB", "100\\.00",
               summary("zero.img", "Hashes-zero.img-md5.csv", 300, "Diffs-Hashes-zero.img-md5.csv"));
}

}  // namespace
