// acquire stopped by a read error of the real binary (the failing disk of
// tests/shim) at several points, then resumed with --resume: the image (a
// raw file or a split set), the hash files, the summary and the case log
// (but for its times, its command line and the lines that say where the run
// resumed) are those of an uninterrupted acquisition, byte for byte, with
// one job and with several.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>

#include "e2e/run_util.h"
#include "e2e/shim_util_posix.h"
#include "testing/sample_digests.h"

namespace {

constexpr int64_t MiB = 1024 * 1024;
// 25 segments of 2 MiB, the last one of three sectors.
constexpr int64_t kSize = 48 * MiB + 1536;

std::map<std::string, std::string> filesOf(const runDir& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    std::string name = entry.path().filename().string();
    if (entry.is_regular_file() && name != "case.log") files[name] = dir.read(name);
  }
  return files;
}

// The last run's record in the case log of dir, without what differs
// between two runs of the same acquisition (the folder, the times) and what
// a resumed run adds.
std::string lastRunOf(const runDir& dir) {
  const char* const varying[] = {"command line: ", "start: ", "end: ", "resumed: ", "bytes read: ",
                                 "read seconds: ", "bytes per second: "};
  std::string log = dir.read("case.log");
  std::istringstream in(log.substr(log.rfind("=== quarnel run ===")));
  std::string kept;
  for (std::string line; std::getline(in, line);) {
    bool varies = false;
    for (const char* key : varying) varies = varies || line.starts_with(key);
    for (size_t at; (at = line.find(dir.path())) != std::string::npos;) line.replace(at, dir.path().size(), "DIR");
    if (!varies) kept += line + "\n";
  }
  return kept;
}

// quarnel with the reads of the source failing at byte bad.
runResult runFailing(const runDir& dir, int64_t bad, const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"env", std::string("LD_PRELOAD=") + QUARNEL_BAD_SECTORS_SHIM,
                                   "QUARNEL_SHIM_FILE=" + dir.absolute("src.img"),
                                   "QUARNEL_SHIM_SECTORS=" + std::to_string(bad / 512),
                                   shimSanitizerOption(),
                                   quarnelBinary()};
  argv.insert(argv.end(), args.begin(), args.end());
  return dir.runProgram("/usr/bin/env", argv);
}

struct stopCase {
  int64_t bad;  // the byte whose read fails
  size_t kept;  // the whole lines the stopped run leaves
  std::string console;
};

TEST(StoppedAcquisition, IsResumedToTheFilesAndLogOfAnUninterruptedOne) {
  const stopCase stops[] = {
      {4096, 0, "No whole line in the partial hash files: starting from the beginning."},
      {16 * MiB + 4096, 8, "Resuming from sector 32768: 8 of 25 segments kept, the last one is hashed again."},
      {38 * MiB + 100 * 512, 19, "Resuming from sector 77824: 19 of 25 segments kept, the last one is hashed again."},
      {48 * MiB + 1024, 24, "Resuming from sector 98304: 24 of 25 segments kept, the last one is hashed again."},
  };
  const std::vector<std::vector<std::string>> targets = {{"disk.dd"}, {"disk.001", "--split", "5M"}};
  std::string source = sampleBytes(kSize, 3);
  for (const std::vector<std::string>& target : targets) {
    for (const char* jobs : {"1", "4"}) {
      std::vector<std::string> args = {"acquire", "-q", "src.img", target[0], "md5", "sha256", "-s", "2M", "-j", jobs,
                                       "-l", "case.log"};
      args.insert(args.end(), target.begin() + 1, target.end());
      runDir whole;
      whole.write("src.img", source);
      runResult uninterrupted = whole.run(args);
      ASSERT_EQ(uninterrupted.code, 0) << uninterrupted.out;
      for (const stopCase& stop : stops) {
        SCOPED_TRACE(target[0] + ", --jobs " + jobs + ", stopped at byte " + std::to_string(stop.bad));
        runDir dir;
        dir.write("src.img", source);
        runResult stopped = runFailing(dir, stop.bad, args);
        ASSERT_EQ(stopped.code, 255) << stopped.out;
        std::string partial = dir.read("Hashes-src.img-md5.csv.partial");
        ASSERT_EQ(std::count(partial.begin(), partial.end(), '\n'), static_cast<long>(stop.kept));
        std::vector<std::string> resume = args;
        resume.push_back("--resume");
        runResult r = dir.run(resume);
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.out, stop.console + "\n" + uninterrupted.out);
        EXPECT_TRUE(filesOf(dir) == filesOf(whole)) << "the image and the hash files, byte for byte";
        EXPECT_EQ(lastRunOf(dir), lastRunOf(whole));
      }
    }
  }
}

// A run that starts from the beginning over the partial files left (one
// part of the image gone) seals the image's files it now has: stopped
// again, it is resumed.
TEST(StoppedAcquisition, StartedAgainFromTheBeginningItCanBeResumedOnceMore) {
  std::string source = sampleBytes(kSize, 4);
  std::vector<std::string> args = {"acquire", "-q", "src.img", "disk.001", "md5", "-s", "2M", "--split", "20M",
                                   "-j", "2"};
  runDir whole;
  whole.write("src.img", source);
  runResult uninterrupted = whole.run(args);
  ASSERT_EQ(uninterrupted.code, 0) << uninterrupted.out;
  runDir dir;
  dir.write("src.img", source);
  ASSERT_EQ(runFailing(dir, 4096, args).code, 255);
  std::filesystem::remove(dir.absolute("disk.003.partial"));
  args.push_back("--resume");
  runResult again = runFailing(dir, 30 * MiB + 4096, args);
  ASSERT_EQ(again.code, 255) << again.out;
  ASSERT_TRUE(again.out.starts_with("No whole line in the partial hash files: starting from the beginning.\n"))
      << again.out;
  runResult r = dir.run(args);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "Resuming from sector 61440: 15 of 25 segments kept, the last one is hashed again.\n" +
                       uninterrupted.out);
  EXPECT_TRUE(filesOf(dir) == filesOf(whole)) << "the image and the hash files, byte for byte";
}

}  // namespace
