// acquire judged by tools no one here wrote: ewfverify accepts every EWF
// image written, ewfinfo shows its header values and acquisition errors,
// ewfexport gives back the source byte for byte. A device that stores a
// flipped byte (tests/shim/flip_write_shim_posix.cpp) is caught by the
// read-back, which names that segment, and the source's hash files are
// published all the same; a failing source disk
// (tests/shim/bad_sectors_shim_posix.cpp) with --bad-sectors=zero gives an
// image with zeros where calc's digests have them.
#include <gtest/gtest.h>

#include <cstdlib>

#include "e2e/run_util.h"
#include "e2e/shim_util_posix.h"
#include "testing/sample_digests.h"

namespace {

constexpr int64_t MiB = 1024 * 1024;

const std::string& source() {
  static const std::string bytes = sampleBytes(5 * MiB + 1024, 23);
  return bytes;
}

class AcquireTools : public ::testing::Test {
 protected:
  void SetUp() override { dir.write("src.img", source()); }

  runResult sh(const std::string& command) { return dir.runProgram("/bin/sh", {"sh", "-c", command}); }

  // quarnel with the environment's words before it (a shim's settings).
  runResult runWith(std::vector<std::string> env, const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"env"};
    argv.insert(argv.end(), env.begin(), env.end());
    argv.push_back(shimSanitizerOption());
    argv.push_back(quarnelBinary());
    argv.insert(argv.end(), args.begin(), args.end());
    return dir.runProgram("/usr/bin/env", argv);
  }

  runDir dir;
};

TEST_F(AcquireTools, EwfToolsAcceptEveryEwfImageAndExportTheSource) {
  const std::vector<std::vector<std::string>> options = {
      {}, {"--compress", "fast"}, {"--compress", "best", "--split", "2M"}};
  for (const std::vector<std::string>& extra : options) {
    SCOPED_TRACE(extra.empty() ? "uncompressed" : extra[1]);
    sh("rm -f disk.E0* out.raw out.raw.info Hashes-*");
    std::vector<std::string> args = {"acquire", "-q", "src.img", "disk.E01", "md5", "sha1", "-s", "2M"};
    args.insert(args.end(), extra.begin(), extra.end());
    runResult r = dir.run(args);
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    runResult verified = sh("ewfverify -q disk.E01");
    EXPECT_EQ(verified.code, 0) << verified.out << verified.err;
    EXPECT_NE(verified.out.find("MD5 hash stored in file:\t\t" + hexDigest("md5", source())), std::string::npos)
        << verified.out;
    EXPECT_NE(verified.out.find("SHA1:\t" + hexDigest("sha1", source())), std::string::npos) << verified.out;
    runResult exported = sh("ewfexport -q -u -f raw -t out disk.E01");
    ASSERT_EQ(exported.code, 0) << exported.out << exported.err;
    EXPECT_EQ(dir.read("out.raw"), source());
  }
}

// ewfinfo's report without the lines of the time it was written.
std::string undatedInfo(const std::string& info) {
  std::string kept;
  size_t at = 0;
  while (at < info.size()) {
    size_t end = info.find('\n', at);
    end = end == std::string::npos ? info.size() : end + 1;
    std::string line = info.substr(at, end - at);
    if (line.find("Acquisition date:") == std::string::npos && line.find("System date:") == std::string::npos) {
      kept += line;
    }
    at = end;
  }
  return kept;
}

// Chunks compressed on several threads make the image one thread makes:
// the same summary, the same hash files as calc's, an image that ewfverify
// accepts with the source's digests stored, that ewfinfo shows alike (the
// dates of writing aside) and that ewfexport gives back as the source.
// The source has chunks that compress and chunks stored as they are.
TEST_F(AcquireTools, ChunksCompressedInParallelMakeTheImageOneThreadMakes) {
  std::string mixed = sampleBytes(3 * MiB, 41) + std::string(2 * MiB + 1024, '\0');
  dir.write("mixed.img", mixed);
  runDir calc;
  calc.write("mixed.img", mixed);
  runResult calculated = calc.run({"calc", "-q", "mixed.img", "md5", "sha1", "-s", "2M", "-w"});
  ASSERT_EQ(calculated.code, 0) << calculated.out;
  for (const char* compression : {"fast", "best"}) {
    std::string alone, aloneInfo;
    for (const char* jobs : {"1", "0", "4"}) {
      SCOPED_TRACE(std::string(compression) + ", --jobs " + jobs);
      sh("rm -rf img && mkdir img");
      runResult r = dir.run({"acquire", "-q", "mixed.img", "img/disk.E01", "md5", "sha1", "-s", "2M", "--compress",
                             compression, "-j", jobs, "--case", "C17", "--examiner", "Ann Lee"});
      ASSERT_EQ(r.code, 0) << r.out << r.err;
      EXPECT_EQ(r.err, "");
      for (const char* hashes : {"Hashes-mixed.img-md5.csv", "Hashes-mixed.img-sha1.csv"}) {
        EXPECT_EQ(dir.read(hashes), calc.read(hashes)) << hashes;
      }
      runResult verified = sh("ewfverify -q img/disk.E01");
      EXPECT_EQ(verified.code, 0) << verified.out << verified.err;
      EXPECT_NE(verified.out.find("MD5 hash stored in file:\t\t" + hexDigest("md5", mixed)), std::string::npos)
          << verified.out;
      EXPECT_NE(verified.out.find("SHA1:\t" + hexDigest("sha1", mixed)), std::string::npos) << verified.out;
      runResult info = sh("ewfinfo img/disk.E01");
      ASSERT_EQ(info.code, 0) << info.err;
      runResult exported = sh("ewfexport -q -u -f raw -t img/out img/disk.E01");
      ASSERT_EQ(exported.code, 0) << exported.out << exported.err;
      EXPECT_EQ(dir.read("img/out.raw"), mixed);
      if (alone.empty()) {
        alone = r.out;
        aloneInfo = undatedInfo(info.out);
        continue;
      }
      EXPECT_EQ(r.out, alone);
      EXPECT_EQ(undatedInfo(info.out), aloneInfo);
    }
  }
}

TEST_F(AcquireTools, EwfinfoShowsTheHeaderValuesGiven) {
  runResult r = dir.run({"acquire", "-q", "src.img", "disk.E01", "md5", "-s", "2M", "--case", "C17", "--evidence",
                         "Ev 1", "--examiner", "Ann Lee", "--description", "Laptop disk", "--notes", "seized"});
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  runResult info = sh("ewfinfo disk.E01");
  ASSERT_EQ(info.code, 0) << info.err;
  for (const char* line : {"\tCase number:\t\tC17\n", "\tDescription:\t\tLaptop disk\n",
                           "\tExaminer name:\t\tAnn Lee\n", "\tEvidence number:\tEv 1\n", "\tNotes:\t\t\tseized\n",
                           "\tMedia type:\t\tremovable disk\n", "\tMedia size:\t\t5.0 MiB (5243904 bytes)\n"}) {
    EXPECT_NE(info.out.find(line), std::string::npos) << line << "\n" << info.out;
  }
}

struct flipCase {
  const char* title;
  std::string target;
  std::vector<std::string> options;
  std::string flipped;  // the file written with a byte inverted
  int64_t at;           // that byte, in the file
  std::string differs;  // the segment named
};

TEST_F(AcquireTools, AByteStoredWrongIsCaughtAndItsSegmentNamed) {
  const std::vector<flipCase> cases = {
      {"one raw file, second segment", "disk.dd", {}, "disk.dd.partial", 3 * MiB + 5,
       "bytes 2097152 to 4194303 (sectors 4096 to 8191)"},
      {"split, the last part", "disk.001", {"--split", "2M"}, "disk.003.partial", 1000,
       "bytes 4194304 to 5243903 (sectors 8192 to 10241)"},
      {"split, first byte of the set", "disk.001", {"--split", "2M"}, "disk.001.partial", 0,
       "bytes 0 to 2097151 (sectors 0 to 4095)"},
      {"one raw file written by three jobs", "disk.dd", {"-j", "3"}, "disk.dd.partial", 5 * MiB,
       "bytes 4194304 to 5243903 (sectors 8192 to 10241)"},
      // libewf's own checksum of the chunk fails: the segment does not read
      // back, which is never taken for equal.
      {"EWF, a byte of a chunk", "disk.E01", {}, "disk.E01.partial/disk.E01", 3000000,
       "bytes 2097152 to 4194303 (sectors 4096 to 8191), unreadable in the image"},
  };
  for (const flipCase& c : cases) {
    SCOPED_TRACE(c.title);
    sh("rm -f disk.* Hashes-*");
    std::vector<std::string> args = {"acquire", "-q", "src.img", c.target, "md5", "-s", "2M"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    runResult r = runWith({std::string("LD_PRELOAD=") + QUARNEL_FLIP_WRITE_SHIM, "QUARNEL_FLIP_NAME=" + c.flipped,
                           "QUARNEL_FLIP_AT=" + std::to_string(c.at)},
                          args);
    EXPECT_EQ(r.code, 1) << r.out << r.err;
    std::string tail = "\nImage NOT verified: 1 segment(s) of " + c.target +
                       " differ from the source.\nImage differs from the source: " + c.differs + ".\n";
    ASSERT_GE(r.out.size(), tail.size()) << r.out;
    EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail) << r.out;
    // The hash files are the source's still: verify of the image against
    // them finds the same segment.
    EXPECT_EQ(dir.read("Hashes-src.img-md5.csv"), expectedHashFile("md5", source(), 2 * MiB));
  }
  // Without the read-back the same fault passes unseen, and the summary
  // says the image was not verified.
  sh("rm -f disk.* Hashes-*");
  runResult r = runWith({std::string("LD_PRELOAD=") + QUARNEL_FLIP_WRITE_SHIM, "QUARNEL_FLIP_NAME=disk.dd.partial",
                         "QUARNEL_FLIP_AT=5"},
                        {"acquire", "-q", "src.img", "disk.dd", "md5", "-s", "2M", "--verify-image=no"});
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("\nImage not verified: disk.dd was not read back (--verify-image=no).\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(dir.read("disk.dd"), source());
}

// A conversion with proof: the disk inside a split set or an EWF image
// (made by ewfacquire) becomes an image of another format, and the hash
// files are those of the disk.
TEST_F(AcquireTools, MediaSourcesConvertWithTheirDisksHashFiles) {
  dir.write("set.001", source().substr(0, 3 * MiB));
  dir.write("set.002", source().substr(3 * MiB));
  runResult made = sh("ewfacquire -u -q -c best -t ev src.img >/dev/null");
  ASSERT_EQ(made.code, 0) << made.out << made.err;
  struct conversion {
    const char* title;
    std::string source;
    std::string target;
  };
  for (const conversion& c : {conversion{"split set to E01", "set.001", "conv.E01"},
                              conversion{"ewfacquire's E01 to a raw file", "ev.E01", "conv.dd"}}) {
    SCOPED_TRACE(c.title);
    sh("rm -f conv.* Hashes-* out.raw*");
    runResult r = dir.run({"acquire", "-q", "--media", c.source, c.target, "md5", "-s", "2M"});
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("\nImage verified: every segment of " + c.target + " equals the source.\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(dir.read("Hashes-" + c.source + "-md5.csv"), expectedHashFile("md5", source(), 2 * MiB));
    if (c.target == "conv.dd") {
      EXPECT_EQ(dir.read("conv.dd"), source());
      continue;
    }
    EXPECT_EQ(sh("ewfverify -q conv.E01").code, 0);
    ASSERT_EQ(sh("ewfexport -q -u -f raw -t out conv.E01").code, 0);
    EXPECT_EQ(dir.read("out.raw"), source());
  }
}

// With one job and with the chunks compressed by four threads alike.
TEST_F(AcquireTools, UnreadableSectorsAreZerosInTheImageAndItsAcquisitionErrors) {
  std::string zeroed = source();
  std::fill(zeroed.begin() + 100 * 512, zeroed.begin() + 104 * 512, '\0');
  std::fill(zeroed.begin() + 5000 * 512, zeroed.begin() + 5001 * 512, '\0');
  for (const char* jobs : {"1", "4"}) {
    SCOPED_TRACE(std::string("--jobs ") + jobs);
    sh("rm -f disk.E01 out.raw out.raw.info Hashes-* Unreadable-*");
    runResult r = runWith({std::string("LD_PRELOAD=") + QUARNEL_BAD_SECTORS_SHIM,
                           "QUARNEL_SHIM_FILE=" + dir.absolute("src.img"), "QUARNEL_SHIM_SECTORS=100-103,5000"},
                          {"acquire", "-q", "src.img", "disk.E01", "md5", "-s", "2M", "-b", "zero", "-j", jobs});
    EXPECT_EQ(r.code, 3) << r.out << r.err;
    EXPECT_NE(r.out.find("\nImage verified: every segment of disk.E01 equals the source (its 5 unreadable sectors "
                         "verify as the zeros written for them).\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(dir.read("Hashes-src.img-md5.csv"), expectedHashFile("md5", zeroed, 2 * MiB));
    EXPECT_EQ(dir.read("Unreadable-src.img.csv"), "100,103\r\n5000,5000\r\n");
    runResult exported = sh("ewfexport -q -u -f raw -t out disk.E01");
    ASSERT_EQ(exported.code, 0) << exported.out << exported.err;
    EXPECT_EQ(dir.read("out.raw"), zeroed);
    runResult info = sh("ewfinfo disk.E01");
    EXPECT_NE(info.out.find("Read errors during acquiry\n\ttotal number: 2\n\tat sector(s): 100 - 103 number: 4\n"
                            "\tat sector(s): 5000 - 5000 number: 1\n"),
              std::string::npos)
        << info.out;
  }
}

}  // namespace
