// calc stopped by a read error of the real binary (the failing disk of
// tests/shim), then resumed: with nothing changed between the runs the
// files are those of an uninterrupted run, byte for byte; a byte written
// into a kept segment, another file of the same size at the image's path,
// an edited or reordered line of the partial file, a changed part of a
// split image or a write to a loop device's backing file refuse the resumed
// run, which leaves every file as it was. Whatever --jobs.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

#include "e2e/run_util.h"
#include "e2e/shim_util_posix.h"
#include "testing/loop_device.h"
#include "testing/sample_digests.h"

namespace {

constexpr int64_t MiB = 1024 * 1024;
constexpr int64_t kSegment = 2 * MiB;
// 32 segments; the read fails in segment 21, so 20 lines are kept.
constexpr int64_t kSize = 64 * MiB;
constexpr int64_t kBadByte = 20 * kSegment + 4096;

std::string linesOf(const std::string& file, size_t count) {
  size_t end = 0;
  for (size_t i = 0; i < count; i++) end = file.find("\r\n", end) + 2;
  return file.substr(0, end);
}

// Swaps the digests of lines a and b (from 1): each line is still the
// line of its segment.
std::string swapDigests(std::string file, size_t a, size_t b) {
  size_t at = linesOf(file, a - 1).size(), bt = linesOf(file, b - 1).size(), length = file.find(',', at) - at;
  std::string first = file.substr(at, length);
  file.replace(at, length, file.substr(bt, length));
  file.replace(bt, length, first);
  return file;
}

// Every file of the directory, by name.
std::map<std::string, std::string> filesOf(const runDir& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    std::string name = entry.path().filename().string();
    if (entry.is_regular_file()) files[name] = dir.read(name);
  }
  return files;
}

// quarnel with the reads of failing (an absolute path) failing at byte
// bad of it.
runResult runFailing(const runDir& dir, const std::string& failing, int64_t bad, const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"env", std::string("LD_PRELOAD=") + QUARNEL_BAD_SECTORS_SHIM,
                                   "QUARNEL_SHIM_FILE=" + failing, "QUARNEL_SHIM_SECTORS=" + std::to_string(bad / 512),
                                   shimSanitizerOption(),
                                   quarnelBinary()};
  argv.insert(argv.end(), args.begin(), args.end());
  return dir.runProgram("/usr/bin/env", argv);
}

struct changeCase {
  const char* title;
  std::function<void(const runDir&)> change;  // between the runs; nothing for none
  std::string error;                          // empty: the run resumes
};

const std::string kIdentity = " is not the file or device Hashes-img.dd-md5.csv.partial was written from, or it has "
                              "changed since";
const std::string kLines = "cannot resume: Hashes-img.dd-md5.csv.partial has been changed since it was written: its "
                           "first 20 lines are not those its seal records";

class StoppedRun : public ::testing::Test {
 protected:
  void SetUp() override { image_ = sampleBytes(kSize); }

  // Stops a run over image at byte bad of the file failing, changes what
  // the case changes, and resumes; the resumed run fits or is refused
  // leaving every file.
  void stopChangeAndResume(const changeCase& c, const std::string& image, const std::string& failing, int64_t bad,
                           const std::vector<std::string>& extra, const std::string& hashFile) {
    for (const char* jobs : {"1", "3"}) {
      SCOPED_TRACE(std::string(c.title) + ", --jobs " + jobs);
      runDir dir;
      prepare_(dir);
      std::vector<std::string> args = {"calc", image, "md5", "-s", "2M", "-j", jobs};
      args.insert(args.end(), extra.begin(), extra.end());
      runResult stopped = runFailing(dir, dir.absolute(failing), bad, args);
      ASSERT_EQ(stopped.code, 255) << stopped.out;
      ASSERT_EQ(linesOf(dir.read(hashFile + ".partial"), 20), dir.read(hashFile + ".partial"));
      if (c.change) c.change(dir);
      std::map<std::string, std::string> before = filesOf(dir);
      args.push_back("--resume");
      runResult r = dir.run(args);
      if (c.error.empty()) {
        ASSERT_EQ(r.code, 0) << r.out;
        EXPECT_TRUE(r.out.starts_with("Resuming from sector 81920: 20 of 32 segments kept")) << r.out;
        EXPECT_TRUE(dir.read(hashFile) == expectedHashFile("md5", current_(dir), kSegment));
        EXPECT_FALSE(dir.exists(hashFile + ".partial.seal"));
        continue;
      }
      EXPECT_EQ(r.code, 255);
      EXPECT_EQ(r.out, "\n./quarnel: error: " + c.error + "\n");
      EXPECT_EQ(changedSince(before, filesOf(dir)), std::vector<std::string>{}) << "every file left as it was";
    }
  }

  std::string image_;
  std::function<void(const runDir&)> prepare_;
  std::function<std::string(const runDir&)> current_;
};

TEST_F(StoppedRun, AResumedRunFitsOrRefusesWhatChangedBetweenTheRuns) {
  prepare_ = [this](const runDir& d) { d.write("img.dd", image_); };
  current_ = [](const runDir& d) { return d.read("img.dd"); };
  std::string other = image_;
  other[5] ^= 1;
  const changeCase cases[] = {
      {"nothing", nullptr, ""},
      {"a byte of a kept segment written", [](const runDir& d) { d.patch("img.dd", kSegment + 100, "x"); },
       "cannot resume: img.dd" + kIdentity},
      {"another file of the same size and name",
       [other](const runDir& d) {
         std::filesystem::remove(d.absolute("img.dd"));
         d.write("img.dd", other);
       },
       "cannot resume: img.dd" + kIdentity},
      {"an edited early line",
       [](const runDir& d) {
         std::string partial = d.read("Hashes-img.dd-md5.csv.partial");
         partial[1] = partial[1] == 'a' ? 'b' : 'a';
         d.write("Hashes-img.dd-md5.csv.partial", partial);
       },
       kLines},
      {"a reordered line",
       [](const runDir& d) {
         d.write("Hashes-img.dd-md5.csv.partial", swapDigests(d.read("Hashes-img.dd-md5.csv.partial"), 2, 3));
       },
       kLines},
  };
  for (const changeCase& c : cases) stopChangeAndResume(c, "img.dd", "img.dd", kBadByte, {}, "Hashes-img.dd-md5.csv");
}

// The second part fails: the first one, all kept, is what changes.
TEST_F(StoppedRun, TheDiskInsideASplitImageRefusesAChangedPart) {
  prepare_ = [this](const runDir& d) {
    d.write("disk.001", image_.substr(0, 30 * MiB));
    d.write("disk.002", image_.substr(30 * MiB));
  };
  current_ = [](const runDir& d) { return d.read("disk.001") + d.read("disk.002"); };
  const changeCase cases[] = {
      {"nothing", nullptr, ""},
      {"a byte of the first part written", [](const runDir& d) { d.patch("disk.001", 3 * kSegment, "x"); },
       "cannot resume: disk.001 is not the file or device Hashes-disk.001-md5.csv.partial was written from, or it "
       "has changed since"},
  };
  for (const changeCase& c : cases) {
    stopChangeAndResume(c, "disk.001", "disk.002", kBadByte - 30 * MiB, {"--media"}, "Hashes-disk.001-md5.csv");
  }
}

std::string nodeName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// A loop device is its backing file: a write to the file is a write to the
// device.
TEST(StoppedRunOnADevice, ALoopDeviceWhoseBackingFileWasWrittenIsRefused) {
  std::string image = sampleBytes(kSize);
  for (bool write : {false, true}) {
    for (const char* jobs : {"1", "3"}) {
      SCOPED_TRACE(std::string(write ? "written" : "unchanged") + ", --jobs " + jobs);
      runDir dir;
      loopDevice loop(dir.write("img.dd", image));
      if (loop.path().empty()) GTEST_SKIP() << loop.skipReason();
      std::string hashFile = "Hashes-" + nodeName(loop.path()) + "-md5.csv";
      std::vector<std::string> args = {"calc", loop.path(), "md5", "-s", "2M", "-j", jobs};
      runResult stopped = runFailing(dir, loop.path(), kBadByte, args);
      ASSERT_EQ(stopped.code, 255) << stopped.out;
      if (write) dir.patch("img.dd", 100, "x");
      std::map<std::string, std::string> before = filesOf(dir);
      args.push_back("--resume");
      runResult r = dir.run(args);
      if (!write) {
        ASSERT_EQ(r.code, 0) << r.out;
        EXPECT_EQ(dir.read(hashFile), expectedHashFile("md5", image, kSegment));
        continue;
      }
      EXPECT_EQ(r.code, 255);
      EXPECT_EQ(r.out, "\n./quarnel: error: cannot resume: " + loop.path() + " is not the file or device " + hashFile +
                           ".partial was written from, or it has changed since\n");
      EXPECT_EQ(changedSince(before, filesOf(dir)), std::vector<std::string>{}) << "every file left as it was";
    }
  }
}

}  // namespace
