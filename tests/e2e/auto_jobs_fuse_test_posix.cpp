// --jobs auto on storage whose answer says little (a FUSE file system),
// end to end: a file system that charges each read by its distance from
// the previous one, as a spinning disk does, and the same with no charge,
// a plain fast one. On both the case log gives the choice with its figures,
// and the hash files and diff files are byte for byte those of --jobs 1.
// Which plan wins here depends on the machine's load, not only on the
// seeks: the decision itself is tested with a fake clock
// (tests/engine/jobs_probe_test.cpp), never by timing. Needs root and
// /dev/fuse; skips where either is missing.
#include <sys/mount.h>
#include <unistd.h>

#include <regex>

#include "e2e/run_util.h"
#include "testing/sample_digests.h"

namespace {

constexpr int64_t MiB = 1024 * 1024;
// 32 segments of 2 MiB: the measurement reads a sixteenth (4 MiB) by one
// reader, then a segment per worker by the workers.
const std::string kImage = sampleBytes(64 * MiB, 5);

// The file system of tests/shim, serving image at mountPoint until it goes.
class seekCostDisk {
 public:
  seekCostDisk(const runDir& dir, const std::string& image, int microsPerMiB) {
#ifndef QUARNEL_SEEK_COST_FUSE
    (void)dir, (void)image, (void)microsPerMiB;
    skipReason_ = "built without libfuse3 (libfuse3-dev): no FUSE disk";
#else
    if (::geteuid() != 0 || ::access("/dev/fuse", R_OK | W_OK) != 0) {
      skipReason_ = "a FUSE file system needs root and a usable /dev/fuse";
      return;
    }
    dir.makeDir("mnt");
    runResult r = dir.runProgram(QUARNEL_SEEK_COST_FUSE, {"quarnel_seek_cost_fuse", dir.absolute(image),
                                                          std::to_string(microsPerMiB), dir.absolute("mnt")});
    if (r.code != 0) {
      skipReason_ = "the FUSE file system could not be mounted: " + r.err;
      return;
    }
    mountPoint_ = dir.absolute("mnt");
#endif
  }
  ~seekCostDisk() {
    if (!mountPoint_.empty() && ::umount2(mountPoint_.c_str(), 0) != 0) ::umount2(mountPoint_.c_str(), MNT_DETACH);
  }
  seekCostDisk(const seekCostDisk&) = delete;
  seekCostDisk& operator=(const seekCostDisk&) = delete;

  std::string file() const { return mountPoint_ + "/disk"; }
  bool mounted() const { return !mountPoint_.empty(); }
  const std::string& skipReason() const { return skipReason_; }

 private:
  std::string mountPoint_;
  std::string skipReason_;
};

std::string logField(const std::string& log, const std::string& key) {
  std::smatch m;
  if (std::regex_search(log, m, std::regex("(^|\n)" + key + ": ([^\n]*)"))) return m[2];
  return "<none>";
}

struct diskCase {
  const char* title;
  int microsPerMiB;
  const char* jobs;  // what the case log's jobs field must be
};

TEST(AutoJobsFuse, MeasuredWhereTheStorageSaysLittleAndTheSameFilesWhateverAutoChose) {
  const std::string measured = "auto: measured [0-9.]+ [MG]B/s parallel against [0-9.]+ [MG]B/s sequential on fuse";
  const diskCase cases[] = {
      // A 1 MiB move costs 2 ms, a full stroke 15 ms; reading on is free.
      {"a disk whose seeks cost", 2000, "[0-9]+ \\("},
      {"a plain fast file system", 0, "[0-9]+ \\("},
  };
  for (const diskCase& c : cases) {
    SCOPED_TRACE(c.title);
    runDir dir;
    dir.write("img.dd", kImage);
    seekCostDisk disk(dir, "img.dd", c.microsPerMiB);
    if (!disk.mounted()) GTEST_SKIP() << disk.skipReason();
    runResult r = dir.run({"calc", disk.file(), "md5", "sha1", "-s", "2M", "-o", "auto", "-l", "calc.log"});
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    std::string jobs = logField(dir.read("calc.log"), "jobs");
    EXPECT_TRUE(std::regex_match(jobs, std::regex(std::string(c.jobs) + measured + "[^)]*\\)"))) << jobs;
    EXPECT_EQ(dir.read("auto-md5.csv"), expectedHashFile("md5", kImage, 2 * MiB));
    EXPECT_EQ(dir.read("auto-sha1.csv"), expectedHashFile("sha1", kImage, 2 * MiB));

    runResult v = dir.run({"verify", disk.file(), "auto-md5.csv", "-d", "auto-diffs.csv", "-l", "verify.log"});
    ASSERT_EQ(v.code, 0) << v.out << v.err;
    runResult one = dir.run({"verify", disk.file(), "auto-md5.csv", "-j", "1", "-d", "one-diffs.csv"});
    ASSERT_EQ(one.code, 0) << one.out << one.err;
    EXPECT_EQ(dir.read("auto-diffs.csv"), dir.read("one-diffs.csv"));
    jobs = logField(dir.read("verify.log"), "jobs");
    EXPECT_TRUE(std::regex_match(jobs, std::regex(std::string(c.jobs) + measured + "[^)]*\\)"))) << jobs;
  }
}

}  // namespace
