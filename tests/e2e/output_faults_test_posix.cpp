// Write failures under the real binary: a file-size limit (set with
// setrlimit in the child before it starts quarnel) and a full disk under
// the case log (a tiny tmpfs, which needs root). No signal ends a write
// half-way; every file keeps whole lines and whole records; nothing is
// published and every earlier file stays as it was.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>

#include "e2e/run_util.h"
#include "testing/sample_digests.h"

namespace {

constexpr int64_t MiB = 1024 * 1024;

// Runs quarnel in dir under a file-size limit of limit bytes; the exit
// code, or 128 + the signal that ended it; standard output in *out.
int runLimited(const runDir& dir, std::vector<std::string> args, rlim_t limit, std::string* out) {
  std::string binary = quarnelBinary();
  args.insert(args.begin(), "./quarnel");
  std::vector<char*> argv;
  for (std::string& w : args) argv.push_back(w.data());
  argv.push_back(nullptr);
  // Standard output goes through a pipe, which the limit does not cover: a
  // slow run's many progress lines cannot cut its error line short.
  int fds[2];
  if (::pipe(fds) != 0) return -1;
  pid_t pid = ::fork();
  if (pid == 0) {
    struct rlimit rl = {limit, limit};
    if (::chdir(dir.path().c_str()) != 0 || ::setrlimit(RLIMIT_FSIZE, &rl) != 0) ::_exit(127);
    ::close(fds[0]);
    ::dup2(fds[1], 1);
    ::close(fds[1]);
    ::execv(binary.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(fds[1]);
  out->clear();
  char buffer[4096];
  for (;;) {
    ssize_t n = ::read(fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out->append(buffer, static_cast<size_t>(n));
  }
  ::close(fds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool wholeLines(const std::string& file) { return file.empty() || file.ends_with("\r\n"); }

const std::string kEarlier = "an earlier file of this name\r\n";

class FileSizeLimit : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    image_ = sampleBytes(64 * MiB);
    dir_.write("img.dd", image_);
  }
  runDir dir_;
  std::string image_;
};

// 32 md5 lines of about 45 bytes against a limit of 1000 bytes.
TEST_P(FileSizeLimit, CalcFailsLikeAFullDiskWithWholeLines) {
  dir_.write("Hashes-img.dd-md5.csv", kEarlier);
  std::string out;
  int code = runLimited(dir_, {"calc", "img.dd", "md5", "-s", "2M", "-j", GetParam()}, 1000, &out);
  EXPECT_EQ(code, 255) << "not killed by SIGXFSZ: " << out;
  EXPECT_NE(out.find("\n./quarnel: error: write Hashes-img.dd-md5.csv.partial: File too large"), std::string::npos)
      << out;
  EXPECT_EQ(dir_.read("Hashes-img.dd-md5.csv"), kEarlier);
  std::string partial = dir_.read("Hashes-img.dd-md5.csv.partial");
  EXPECT_TRUE(wholeLines(partial)) << partial;
  EXPECT_EQ(expectedHashFile("md5", image_, 2 * MiB).substr(0, partial.size()), partial);
}

// Every segment differs: the diff file would pass the limit.
TEST_P(FileSizeLimit, VerifyFailsWithWholeDiffLines) {
  dir_.write("h.csv", expectedHashFile("md5", sampleBytes(64 * MiB, 7), 2 * MiB));
  dir_.write("Diffs-h.csv", kEarlier);
  std::string out;
  int code = runLimited(dir_, {"verify", "img.dd", "h.csv", "-j", GetParam()}, 200, &out);
  EXPECT_EQ(code, 255) << out;
  EXPECT_NE(out.find("write Diffs-h.csv.partial: File too large"), std::string::npos) << out;
  EXPECT_EQ(dir_.read("Diffs-h.csv"), kEarlier);
  std::string partial = dir_.read("Diffs-h.csv.partial");
  EXPECT_TRUE(wholeLines(partial)) << partial;
}

// The reports cannot be completed either: the error line names them as
// such, never as reports of the failure.
TEST_P(FileSizeLimit, ReportsThatCouldNotBeCompletedAreNamedAsSuch) {
  std::string out;
  int code = runLimited(dir_, {"calc", "img.dd", "md5", "-s", "2M", "-r", "r.json", "-r", "r.html", "-j", GetParam()},
                        1000, &out);
  EXPECT_EQ(code, 255) << out;
  EXPECT_NE(out.find("\n./quarnel: error: write Hashes-img.dd-md5.csv.partial: File too large (incomplete hash "
                     "files kept: Hashes-img.dd-md5.csv.partial; reports that could not be completed: "
                     "r.json.partial, r.html.partial)\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find("reports of the failure"), std::string::npos) << out;
}

// The log is already past the limit: its record fails before any rename,
// so the earlier hash file and report stay, and the log keeps whole records.
TEST_P(FileSizeLimit, ALogRecordThatFailsPublishesNothing) {
  dir_.write("Hashes-img.dd-md5.csv", kEarlier);
  dir_.write("run.json", kEarlier);
  std::string log = "=== quarnel run ===\n" + std::string(5000, 'x') + "\n=== end ===\n";
  dir_.write("case.log", log);
  std::string out;
  int code = runLimited(
      dir_, {"calc", "img.dd", "md5", "-s", "32M", "-l", "case.log", "-r", "run.json", "-j", GetParam()}, 4000, &out);
  EXPECT_EQ(code, 255) << out;
  EXPECT_NE(out.find("write case.log: File too large"), std::string::npos) << out;
  EXPECT_EQ(dir_.read("Hashes-img.dd-md5.csv"), kEarlier);
  EXPECT_EQ(dir_.read("run.json"), kEarlier);
  EXPECT_EQ(dir_.read("case.log"), log);
}

INSTANTIATE_TEST_SUITE_P(Jobs, FileSizeLimit, ::testing::Values("1", "0"));

// A full file system under the case log: nothing is published, the log
// keeps its records whole.
TEST(FullLogDisk, NothingIsPublishedAndTheLogStaysWhole) {
  runDir dir;
  dir.makeDir("full");
  if (::mount("tmpfs", dir.absolute("full").c_str(), "tmpfs", 0, "size=8k") != 0) {
    GTEST_SKIP() << "cannot mount a tmpfs here (" << std::strerror(errno) << "); run as root to test a full disk";
  }
  // Two pages of the file system, nearly full: the record needs a third.
  std::string log = "=== quarnel run ===\n" + std::string(8100, 'x') + "\n=== end ===\n";
  dir.write("full/case.log", log);
  dir.write("img.dd", sampleBytes(6 * MiB));
  dir.write("Hashes-img.dd-md5.csv", kEarlier);
  for (const char* jobs : {"1", "0"}) {
    runResult r = dir.run({"calc", "img.dd", "md5", "-s", "2M", "-l", "full/case.log", "-j", jobs});
    EXPECT_EQ(r.code, 255) << r.out;
    EXPECT_NE(r.out.find("full/case.log: No space left on device"), std::string::npos) << r.out;
    EXPECT_EQ(dir.read("Hashes-img.dd-md5.csv"), kEarlier);
    EXPECT_EQ(dir.read("full/case.log"), log);
  }
  ::umount2(dir.absolute("full").c_str(), MNT_DETACH);
}

}  // namespace
