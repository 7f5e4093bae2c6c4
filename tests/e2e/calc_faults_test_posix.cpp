// calc stopped from outside, with the real binary: killed or interrupted
// once it has written its first line, and a full disk (a tiny tmpfs, which
// needs root). A hash file under its finished name is complete or absent,
// an earlier file of that name survives, and the partial file holds whole
// lines only.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "e2e/run_util.h"
#include "e2e/shim_util_posix.h"
#include "e2e/seal_util.h"
#include "testing/sample_digests.h"

namespace {

constexpr int64_t MiB = 1024 * 1024;
constexpr int64_t kSegment = 2 * MiB;

// Starts quarnel in dir with args, standard output and error to files.
pid_t startQuarnel(const runDir& dir, const std::vector<std::string>& args) {
  std::string binary = quarnelBinary(), out = dir.absolute("stdout.txt"), err = dir.absolute("stderr.txt");
  std::vector<std::string> words = {"./quarnel"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.path().c_str()) != 0) ::_exit(127);
    int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(o, 1);
    ::dup2(e, 2);
    ::execv(binary.c_str(), argv.data());
    ::_exit(127);
  }
  return pid;
}

// The exit code, or 128 + the signal that ended the process.
int waitForExit(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The line of segment i of an input of zeros.
std::string zeroLine(const std::string& hash, int64_t i) {
  int64_t first = i * kSegment / 512;
  return hexDigestOfZeros(hash, kSegment) + "," + std::to_string(first) + "," +
         std::to_string(first + kSegment / 512 - 1) + "\r\n";
}

// Whole lines only, each the right one for its place.
void expectWholeZeroLines(const std::string& file, const std::string& hash) {
  ASSERT_TRUE(file.ends_with("\r\n")) << "a cut line at the end: " << file.substr(file.size() - 20);
  size_t lines = 0, at = 0;
  while (at < file.size()) {
    std::string line = zeroLine(hash, static_cast<int64_t>(lines));
    ASSERT_EQ(file.substr(at, line.size()), line) << "line " << lines + 1;
    at += line.size();
    lines++;
  }
  EXPECT_GT(lines, 0u);
}

const std::string kEarlier = "an earlier hash file of this name\r\n";

// A sparse image far too big to be hashed before the signal arrives; the
// signal is sent once the partial file shows a whole line. The case log
// records the interruption; a killed run can record nothing.
TEST(CalcStopped, SignalLeavesNothingUnderTheFinishedNameAndWholeLinesInThePartialFile) {
  for (int sig : {SIGINT, SIGTERM, SIGKILL}) {
    SCOPED_TRACE(strsignal(sig));
    runDir dir;
    dir.resize("img.dd", 256 * 1024 * MiB);
    dir.write("Hashes-img.dd-md5.csv", kEarlier);
    pid_t pid = startQuarnel(dir, {"calc", "-s", "2M", "-l", "case.log", "img.dd", "md5"});
    ASSERT_GT(pid, 0);
    bool started = eventually([&] {
      return dir.exists("Hashes-img.dd-md5.csv.partial") &&
             dir.read("Hashes-img.dd-md5.csv.partial").find("\r\n") != std::string::npos;
    });
    ::kill(pid, started ? sig : SIGKILL);
    int code = waitForExit(pid);
    ASSERT_TRUE(started) << "no line written within the limit";
    EXPECT_EQ(dir.read("Hashes-img.dd-md5.csv"), kEarlier);
    expectWholeZeroLines(dir.read("Hashes-img.dd-md5.csv.partial"), "md5");
    if (sig == SIGKILL) {
      EXPECT_EQ(code, 128 + SIGKILL);
      EXPECT_FALSE(dir.exists("case.log"));
      continue;
    }
    const std::string error = "interrupted (incomplete hash files kept: Hashes-img.dd-md5.csv.partial)";
    EXPECT_EQ(code, 255);
    EXPECT_EQ(dir.read("stderr.txt"), "");
    // The report stays one line; the line after it says how to go on.
    EXPECT_TRUE(dir.read("stdout.txt")
                    .ends_with("\n./quarnel: error: " + error +
                               "\nTo continue this run from its partial hash files, run the same command again "
                               "with --resume.\n"))
        << dir.read("stdout.txt");
    std::string log = dir.read("case.log");
    EXPECT_TRUE(log.starts_with("=== quarnel run ===\n")) << log;
    EXPECT_NE(log.find("\noutcome: error: " + error + "\nexit code: 255\nend: "), std::string::npos) << log;
    EXPECT_TRUE(log.ends_with("Z\n=== end ===\n")) << log;
    // What the run read before it stopped: at least every segment its
    // partial file lists.
    size_t at = log.find("\nbytes read: ");
    ASSERT_NE(at, std::string::npos) << log;
    int64_t lines = 0;
    for (size_t p = 0; (p = dir.read("Hashes-img.dd-md5.csv.partial").find("\r\n", p)) != std::string::npos; p += 2) {
      lines++;
    }
    EXPECT_GE(std::stoll(log.substr(at + 13)), lines * kSegment) << log;
    EXPECT_NE(log.find("\nread seconds: "), std::string::npos) << log;
    EXPECT_NE(log.find("\nbytes per second: "), std::string::npos) << log;
  }
}

// The hash file of an image of zeros of `segments` whole segments.
std::string zeroHashFile(const std::string& hash, int64_t segments) {
  std::string file;
  for (int64_t i = 0; i < segments; i++) file += zeroLine(hash, i);
  return file;
}

// Interrupted once the partial files show a whole line, then resumed: the
// files are those of an uninterrupted run, with one and two algorithms,
// interrupted and resumed with one job and with two.
TEST(CalcResumeSlow, AnInterruptedRunIsResumedToTheFilesOfAnUninterruptedRun) {
  constexpr int64_t kSegments = 512;
  const std::vector<std::vector<std::string>> hashSets = {{"md5"}, {"md5", "sha1"}};
  for (const std::vector<std::string>& hashes : hashSets) {
    for (const char* jobs : {"1", "2"}) {
      SCOPED_TRACE(hashes.back() + std::string(", --jobs ") + jobs);
      runDir dir;
      dir.resize("img.dd", kSegments * kSegment);
      std::vector<std::string> args = {"calc", "-s", "2M", "-j", jobs, "img.dd"};
      args.insert(args.end(), hashes.begin(), hashes.end());
      pid_t pid = startQuarnel(dir, args);
      ASSERT_GT(pid, 0);
      bool started = eventually([&] {
        for (const std::string& h : hashes) {
          std::string partial = "Hashes-img.dd-" + h + ".csv.partial";
          if (!dir.exists(partial) || dir.read(partial).find("\r\n") == std::string::npos) return false;
        }
        return true;
      });
      ::kill(pid, started ? SIGINT : SIGKILL);
      ASSERT_EQ(waitForExit(pid), 255);
      ASSERT_TRUE(started) << "no line written within the limit";
      args.push_back("--resume");
      runResult r = dir.run(args);
      ASSERT_EQ(r.code, 0) << r.out;
      EXPECT_TRUE(r.out.starts_with("Resuming from sector ")) << r.out;
      for (const std::string& h : hashes) {
        EXPECT_EQ(dir.read("Hashes-img.dd-" + h + ".csv"), zeroHashFile(h, kSegments)) << h;
      }
    }
  }
}

// The fields of the record of a seal: the count and the digest after its
// unit word ("blocks,N,HEX"); none when the seal has no record yet.
std::pair<int64_t, std::string> sealRecord(const std::string& seal, const std::string& unit) {
  size_t at = seal.find("\r\n" + unit + ",");
  if (at == std::string::npos) return {0, ""};
  size_t count = at + 3 + unit.size();
  size_t comma = seal.find(',', count);
  size_t end = seal.find("\r\n", comma);
  return {std::stoll(seal.substr(count, comma - count)), seal.substr(comma + 1, end - comma - 1)};
}

// Interrupted with --blocks once the partial hash file shows a whole line:
// the partial map has a seal of its own, whose record seals the blocks the
// map holds; the resumed run ends with the map of an uninterrupted run.
TEST(CalcResumeSlow, AnInterruptedRunWithABlockMapSealsItAndIsResumedToTheMapOfOneRun) {
  constexpr int64_t kSegments = 512;
  runDir dir;
  dir.resize("img.dd", kSegments * kSegment);
  dir.resize("whole.dd", kSegments * kSegment);
  ASSERT_EQ(dir.run({"calc", "-q", "-s", "2M", "--blocks", "whole.dd", "md5"}).code, 0);
  std::string wholeMap = dir.read("Blocks-whole.dd.blk");
  std::vector<std::string> args = {"calc", "-s", "2M", "--blocks", "img.dd", "md5"};
  pid_t pid = startQuarnel(dir, args);
  ASSERT_GT(pid, 0);
  bool started = eventually([&] {
    return dir.exists("Hashes-img.dd-md5.csv.partial") &&
           dir.read("Hashes-img.dd-md5.csv.partial").find("\r\n") != std::string::npos;
  });
  ::kill(pid, started ? SIGINT : SIGKILL);
  ASSERT_EQ(waitForExit(pid), 255);
  ASSERT_TRUE(started) << "no line written within the limit";
  std::string map = dir.read("Blocks-img.dd.blk.partial");
  std::string seal = dir.read("Blocks-img.dd.blk.partial.seal");
  EXPECT_TRUE(seal.starts_with("quarnel seal 1\r\nhash,block map xxh3-64\r\nsegment size,2097152\r\nimage size," +
                               std::to_string(kSegments * kSegment) + "\r\nsource,file,"))
      << seal;
  auto [blocks, digest] = sealRecord(seal, "blocks");
  EXPECT_GT(blocks, 0);
  EXPECT_EQ(blocks % 32, 0) << "a segment's blocks are sealed together";
  ASSERT_GE(map.size(), static_cast<size_t>(48 + blocks * 8));
  EXPECT_EQ(digest, hexDigest("sha256", map.substr(0, static_cast<size_t>(48 + blocks * 8))));
  EXPECT_EQ(map.substr(0, 48 + static_cast<size_t>(blocks) * 8), wholeMap.substr(0, 48 + static_cast<size_t>(blocks) * 8));

  args.push_back("--resume");
  runResult r = dir.run(args);
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(r.out.starts_with("Resuming from sector ")) << r.out;
  EXPECT_EQ(dir.read("Blocks-img.dd.blk"), wholeMap);
  EXPECT_EQ(dir.read("Hashes-img.dd-md5.csv"), zeroHashFile("md5", kSegments));
  EXPECT_FALSE(dir.exists("Blocks-img.dd.blk.partial.seal"));
}

// The whole lines of a partial file.
int64_t wholeLines(const std::string& file) { return std::count(file.begin(), file.end(), '\n'); }

// With one job and with four, the partial file keeps pace with the
// hashing: once it shows a few rounds of lines the run is stopped or
// killed, and every line kept is whole and the right one, none lost.
TEST(CalcStopped, AParallelRunStoppedOrKilledKeepsWholeLinesOfTheRightDigests) {
  constexpr int64_t kShown = 300;
  for (const char* jobs : {"1", "4"}) {
    for (int sig : {SIGTERM, SIGKILL}) {
      SCOPED_TRACE(std::string("--jobs ") + jobs + ", " + strsignal(sig));
      runDir dir;
      dir.resize("img.dd", 256 * 1024 * MiB);
      pid_t pid = startQuarnel(dir, {"calc", "-s", "2M", "-j", jobs, "img.dd", "md5"});
      ASSERT_GT(pid, 0);
      bool shown = eventually([&] {
        return dir.exists("Hashes-img.dd-md5.csv.partial") &&
               wholeLines(dir.read("Hashes-img.dd-md5.csv.partial")) >= kShown;
      });
      ::kill(pid, shown ? sig : SIGKILL);
      EXPECT_EQ(waitForExit(pid), sig == SIGKILL ? 128 + SIGKILL : 255);
      ASSERT_TRUE(shown) << "fewer than " << kShown << " lines within the limit";
      std::string kept = dir.read("Hashes-img.dd-md5.csv.partial");
      EXPECT_GE(wholeLines(kept), kShown) << "lines once written stay";
      expectWholeZeroLines(kept, "md5");
      EXPECT_FALSE(dir.exists("Hashes-img.dd-md5.csv"));
    }
  }
}

// A parallel run killed part way is resumed, with four jobs and with one,
// from the lines it kept: the resumed run says so, and its files are those
// of an uninterrupted run.
TEST(CalcResumeSlow, AKilledParallelRunIsResumedFromTheLinesItKept) {
  constexpr int64_t kSegments = 2048;
  for (const char* resumedJobs : {"4", "1"}) {
    SCOPED_TRACE(std::string("resumed with --jobs ") + resumedJobs);
    runDir dir;
    dir.resize("img.dd", kSegments * kSegment);
    pid_t pid = startQuarnel(dir, {"calc", "-s", "2M", "-j", "4", "img.dd", "md5", "sha1"});
    ASSERT_GT(pid, 0);
    bool shown = eventually([&] {
      for (const char* h : {"md5", "sha1"}) {
        std::string partial = std::string("Hashes-img.dd-") + h + ".csv.partial";
        if (!dir.exists(partial) || wholeLines(dir.read(partial)) < 100) return false;
      }
      return true;
    });
    ::kill(pid, SIGKILL);
    ASSERT_EQ(waitForExit(pid), 128 + SIGKILL);
    ASSERT_TRUE(shown) << "too few lines within the limit";
    int64_t kept = std::min(wholeLines(dir.read("Hashes-img.dd-md5.csv.partial")),
                            wholeLines(dir.read("Hashes-img.dd-sha1.csv.partial")));
    ASSERT_LT(kept, kSegments) << "killed before the end";
    runResult r = dir.run({"calc", "-s", "2M", "-j", resumedJobs, "img.dd", "md5", "sha1", "--resume"});
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(r.out.starts_with("Resuming from sector " + std::to_string(kept * kSegment / 512) + ": " +
                                  std::to_string(kept) + " of " + std::to_string(kSegments) + " segments kept"))
        << r.out;
    for (const char* h : {"md5", "sha1"}) {
      EXPECT_EQ(dir.read(std::string("Hashes-img.dd-") + h + ".csv"), zeroHashFile(h, kSegments)) << h;
    }
  }
}

// A run that is still writing its partial file holds it: a resumed run
// refuses it and leaves it as it is.
TEST(CalcStopped, APartialFileALiveRunHoldsIsNotResumed) {
  runDir dir;
  dir.resize("img.dd", 4 * kSegment);
  std::string lines = zeroLine("md5", 0);
  writeSealedPartial(dir, {"md5", kSegment, 4 * kSegment, {"img.dd"}}, "Hashes-img.dd-md5.csv.partial", lines);
  int fd = ::open(dir.absolute("Hashes-img.dd-md5.csv.partial").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  for (const std::vector<std::string>& args : {std::vector<std::string>{"calc", "-s", "2M", "img.dd", "md5", "--resume"},
                                               std::vector<std::string>{"calc", "-s", "2M", "img.dd", "md5"}}) {
    runResult r = dir.run(args);
    EXPECT_EQ(r.code, 255);
    EXPECT_EQ(r.out, "\n./quarnel: error: Hashes-img.dd-md5.csv.partial is being written by another run, refusing to "
                     "take it over\n");
    EXPECT_EQ(dir.read("Hashes-img.dd-md5.csv.partial"), lines);
  }
  ::close(fd);
  runResult r = dir.run({"calc", "-s", "2M", "img.dd", "md5", "--resume"});
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(dir.read("Hashes-img.dd-md5.csv"), zeroHashFile("md5", 4));
}

// Mounts a tmpfs of a few pages on a directory; unmounts it when it goes.
class tinyTmpfs {
 public:
  explicit tinyTmpfs(const std::string& path) : path_(path) {
    mounted_ = ::mount("tmpfs", path.c_str(), "tmpfs", 0, "size=12k") == 0;
    if (!mounted_) why_ = std::strerror(errno);
  }
  ~tinyTmpfs() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  const std::string& why() const { return why_; }

 private:
  std::string path_;
  bool mounted_ = false;
  std::string why_;
};

TEST(CalcStopped, FullDiskLeavesWholeLinesAndTheEarlierFile) {
  runDir dir;
  dir.makeDir("full");
  tinyTmpfs disk(dir.absolute("full"));
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (" << disk.why() << "); run as root to test a full disk";
  dir.write("full/h-sha512.csv", kEarlier);
  dir.resize("img.dd", 512 * MiB);
  runResult r = dir.run({"calc", "-s", "2M", "-o", "full/h", "img.dd", "sha512"});
  EXPECT_EQ(r.code, 255);
  EXPECT_TRUE(r.out.ends_with("\n./quarnel: error: write full/h-sha512.csv.partial: No space left on device "
                              "(incomplete hash files kept: full/h-sha512.csv.partial)\n"))
      << r.out;
  EXPECT_EQ(dir.read("full/h-sha512.csv"), kEarlier);
  expectWholeZeroLines(dir.read("full/h-sha512.csv.partial"), "sha512");
}

}  // namespace
