// acquire - : standard input as the source, as from ssh or netcat. The
// image and the hash files are those of the same bytes read from a file,
// byte for byte, whatever the size (no multiple of 512, the end of a
// segment or of a part); the hash files are named after the image. What
// does not apply to a stream is refused before anything is written, and an
// empty standard input is refused too. The bytes are read as they are: a
// CR LF, a lone LF and a Ctrl-Z come first in every source.
#include <gtest/gtest.h>

#include <algorithm>

#include "e2e/run_util.h"
#include "testing/sample_digests.h"

namespace {

constexpr int64_t MiB = 1024 * 1024;

std::string streamBytes(size_t size, uint32_t seed) {
  std::string bytes = sampleBytes(size, seed);
  const std::string textModeWouldChange = "\r\n\n\x1a\r";
  bytes.replace(0, textModeWouldChange.size(), textModeWouldChange);
  return bytes;
}

std::string joined(const runDir& dir, const std::vector<std::string>& parts) {
  std::string all;
  for (const std::string& part : parts) all += dir.read(part);
  return all;
}

std::string listed(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& n : names) text += (text.empty() ? "" : ", ") + n;
  return text;
}

struct streamCase {
  const char* title;
  std::string target;
  std::vector<std::string> options;
  size_t size;
  std::vector<std::string> files;  // the image's files, in order
  bool ewf;                        // else its files joined are the source
};

TEST(AcquireStdin, TheImageAndTheHashFilesAreThoseOfTheSameBytesInAFile) {
  const std::vector<streamCase> cases = {
      {"raw, a size no multiple of 512", "disk.dd", {}, 5 * MiB + 1000, {"disk.dd"}, false},
      {"raw, ending where a segment ends", "disk.dd", {}, 4 * MiB, {"disk.dd"}, false},
      {"raw, less than one segment", "disk.dd", {}, 1001, {"disk.dd"}, false},
      {"split, the last part short", "disk.001", {"--split", "2M"}, 5 * MiB + 1000,
       {"disk.001", "disk.002", "disk.003"}, false},
      {"split, parts across segments, ending where a part ends", "disk.aa", {"--split", "3000000"}, 6000000,
       {"disk.aa", "disk.ab"}, false},
      {"EWF", "disk.E01", {}, 5 * MiB + 1024, {"disk.E01"}, true},
      {"EWF in segment files of 2 MiB", "disk.E01", {"--split", "2M"}, 5 * MiB + 1024,
       {"disk.E01", "disk.E02", "disk.E03"}, true},
  };
  for (const streamCase& c : cases) {
    SCOPED_TRACE(c.title);
    runDir dir;
    std::string bytes = streamBytes(c.size, 29);
    std::vector<std::string> args = {"acquire", "-q", "-", c.target, "md5", "sha1", "-s", "2M"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    runResult r = dir.run(args, bytes);
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_EQ(r.err, "");
    std::string stem = "Hashes-" + c.target;
    std::string wholes = c.ewf ? "\nWhole image md5: " + hexDigest("md5", bytes) +
                                     "\nWhole image sha1: " + hexDigest("sha1", bytes)
                               : "";
    EXPECT_EQ(r.out, "Segment hashes calculated. \nInput file: standard input. Output file(s): " + stem +
                         "-md5.csv, " + stem + "-sha1.csv" + wholes + "\nImage file(s): " + listed(c.files) +
                         "\nImage verified: every segment of " + c.target + " equals the source.\n");
    if (!c.ewf) {
      EXPECT_EQ(joined(dir, c.files), bytes);
    }
    dir.write("src.img", bytes);
    runResult calc = dir.run({"calc", "-q", "src.img", "md5", "sha1", "-s", "2M", "-o", "calc"});
    ASSERT_EQ(calc.code, 0) << calc.out;
    EXPECT_EQ(dir.read(stem + "-md5.csv"), dir.read("calc-md5.csv"));
    EXPECT_EQ(dir.read(stem + "-sha1.csv"), dir.read("calc-sha1.csv"));
    runResult back = dir.run({"calc", "-q", "--media", c.target, "md5", "-s", "2M", "-o", "back"});
    ASSERT_EQ(back.code, 0) << back.out;
    EXPECT_EQ(dir.read("back-md5.csv"), dir.read("calc-md5.csv"));
    std::vector<std::string> expected = {stem + "-md5.csv", stem + "-sha1.csv", "back-md5.csv", "calc-md5.csv",
                                         "calc-sha1.csv", "src.img"};
    expected.insert(expected.end(), c.files.begin(), c.files.end());
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> entries = dir.entries();
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, expected);
  }
}

TEST(AcquireStdin, OprefNamesTheHashFilesAsForAnySource) {
  runDir dir;
  std::string bytes = streamBytes(3 * MiB, 31);
  runResult r = dir.run({"acquire", "-q", "-", "disk.dd", "md5", "-s", "2M", "-o", "case17"}, bytes);
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(dir.read("case17-md5.csv"), expectedHashFile("md5", bytes, 2 * MiB));
}

struct refusalCase {
  const char* title;
  std::vector<std::string> args;
  std::string error;  // the whole report after the program's name
};

TEST(AcquireStdin, WhatDoesNotApplyToAStreamIsRefusedWithNothingLeft) {
  const std::string jobs =
      "standard input is read once, in order, as its bytes come: use --jobs 1 or auto when the source is -.";
  const std::vector<refusalCase> cases = {
      {"parallel jobs", {"-j", "4", "-", "disk.dd", "md5"}, jobs},
      {"one job per core", {"-j", "0", "-", "disk.001", "md5", "--split", "2M"}, jobs},
      {"resume", {"--resume", "-", "disk.dd", "md5"},
       "cannot resume an acquisition of standard input: the bytes an interrupted run read from it cannot be read "
       "again; run it again without --resume."},
      {"media", {"-m", "-", "disk.dd", "md5"},
       "--media does not apply to standard input: its bytes are read as they come, not as a container's files."},
      {"bad sectors read as zeros", {"-b", "zero", "-", "disk.E01", "md5"},
       "--bad-sectors=zero does not apply to standard input: no sector of it can be read again; a read error ends "
       "the run."},
      {"standard input as the target", {"-", "-", "md5"}, "<target> must name the image file to write."},
  };
  for (const refusalCase& c : cases) {
    SCOPED_TRACE(c.title);
    runDir dir;
    std::vector<std::string> args = {"acquire"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    runResult r = dir.run(args, streamBytes(3 * MiB, 37));
    EXPECT_EQ(r.code, 255);
    EXPECT_EQ(r.out, "./quarnel: error: " + c.error + "\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{});
  }
}

// No byte, no image: refused as calc refuses an empty file, once every
// other check has passed, before any file is made.
TEST(AcquireStdin, AnEmptyStandardInputIsRefusedWithNothingLeft) {
  const std::vector<std::vector<std::string>> targets = {{"disk.dd"}, {"disk.001", "--split", "2M"}, {"disk.E01"}};
  for (const std::vector<std::string>& target : targets) {
    SCOPED_TRACE(target.front());
    runDir dir;
    std::vector<std::string> args = {"acquire", "-", "md5", "-l", "case.log", "-r", "run.json"};
    args.insert(args.begin() + 2, target.begin(), target.end());
    runResult r = dir.run(args, "");
    EXPECT_EQ(r.code, 255);
    EXPECT_EQ(r.out, "./quarnel: error: cannot acquire an empty standard input: it ended before its first byte.\n");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{});
  }
}

// An EWF image holds whole sectors; of standard input that is known only
// at its end: the run fails and publishes nothing.
TEST(AcquireStdin, AnEwfImageOfPartOfASectorFailsAndPublishesNothing) {
  runDir dir;
  runResult r = dir.run({"acquire", "-q", "-", "disk.E01", "md5", "-s", "2M"}, streamBytes(2 * MiB + 100, 41));
  EXPECT_EQ(r.code, 255);
  EXPECT_NE(r.out.find("cannot write EWF image disk.E01: it holds whole sectors of 512 bytes, and the source's "
                       "2097252 bytes are no whole number of them; write a raw image instead."),
            std::string::npos)
      << r.out;
  EXPECT_FALSE(dir.exists("disk.E01"));
  EXPECT_FALSE(dir.exists("Hashes-disk.E01-md5.csv"));
}

TEST(AcquireStdin, TheCaseLogAndTheReportsNameStandardInputAndItsSizeAtTheEnd) {
  runDir dir;
  std::string bytes = streamBytes(3 * MiB + 1000, 43);
  runResult r = dir.run({"acquire", "-q", "-", "disk.dd", "md5", "-s", "2M", "-l", "case.log", "-r", "run.json"},
                        bytes);
  ASSERT_EQ(r.code, 0) << r.out;
  std::string log = dir.read("case.log");
  for (const char* lines : {"\ncommand: acquire\nimage: standard input\nimage size: 3146728\nimage sectors: 6146\n"
                            "segment size: 2097152\nalgorithms: md5\n"
                            "jobs: 1 (standard input is read once, in order, as its bytes come)\n",
                            "\nbytes read: 3146728\n", "\nimage written: disk.dd\n",
                            "\nimage check: verified: 2 segments read back equal the source\n"}) {
    EXPECT_NE(log.find(lines), std::string::npos) << lines << "\n" << log;
  }
  std::string json = dir.read("run.json");
  EXPECT_NE(json.find("\"image\":{\"path\":\"standard input\",\"absolutePath\":\"standard input\",\"size\":3146728,"
                      "\"sectorSize\":512,\"device\":\"\"}"),
            std::string::npos)
      << json;
}

// Without -q every acquire shows the bytes read and the bytes written; of
// standard input without a total: no percentage, no message that the count
// missed it. Standard output is no console: the lines are not padded.
TEST(AcquireStdin, TheProgressLineShowsTheBytesReadAndWrittenWithATotalOnlyForAFile) {
  struct {
    const char* title;
    std::string source;
    std::string first;  // the line before the first byte
    std::string last;   // how the last line begins, before its rates
    std::string then;   // what follows the bytes written and their rate
  } cases[] = {
      {"standard input", "-", "\r read 0 B, written 0 B ", "\r read 3.00 MB at ", "/s  "},
      {"a file", "src.img", "\r read 0 B / 3.00 MB, written 0 B    0.00%", "\r read 3.00 MB / 3.00 MB at ",
       "/s  100.00% "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    runDir dir;
    std::string bytes = streamBytes(3 * MiB, 47);
    dir.write("src.img", bytes);
    runResult r = dir.run({"acquire", c.source, "disk.dd", "md5", "-s", "2M"}, c.source == "-" ? bytes : "");
    ASSERT_EQ(r.code, 0) << r.out;
    // The first line and the last; the lines between and the rates depend
    // on the pace.
    EXPECT_EQ(r.out.rfind(c.first + "\r", 0), 0u) << r.out;
    size_t last = r.out.rfind(c.last);
    ASSERT_NE(last, std::string::npos) << r.out;
    size_t written = r.out.find(", written 3.00 MB at ", last);
    EXPECT_NE(written, std::string::npos) << r.out;
    EXPECT_NE(r.out.find(c.then, written), std::string::npos) << r.out;
    // The time taken ends the line.
    EXPECT_NE(r.out.find("s\nSegment hashes calculated. ", written), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Progress percentage"), std::string::npos) << r.out;
    if (c.source == "-") {
      EXPECT_EQ(r.out.find('%'), std::string::npos) << r.out;
    }
  }
}

}  // namespace
