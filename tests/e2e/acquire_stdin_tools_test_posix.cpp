// acquire - judged by tools no one here wrote, from a real pipe whose
// writer hands over odd-sized blocks (dd bs=1000): cmp finds a raw image and
// a split set's parts joined equal to the bytes, ewfverify accepts the EWF
// image, ewfexport gives the bytes back, ewfinfo has the size learnt at the
// end. The read-back runs on an image of standard input as on any other: a
// byte stored wrong in a part made while the bytes came is found
// (tests/shim/flip_write_shim_posix.cpp). A refused run reads no byte of
// standard input: a file redirected to it still holds them all for the
// next reader; a terminal is refused. A run whose sender has stalled ends
// at an interruption. Reading standard input that fails, at its start or midway
// (tests/shim/bad_sectors_shim_posix.cpp), is an error that publishes
// nothing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

#include "e2e/pty_util_posix.h"
#include "e2e/run_util.h"
#include "e2e/shim_util_posix.h"
#include "testing/sample_digests.h"

namespace {

constexpr int64_t MiB = 1024 * 1024;

const std::string& source() {
  static const std::string bytes = sampleBytes(5 * MiB + 1024, 53);
  return bytes;
}

class AcquireStdinTools : public ::testing::Test {
 protected:
  void SetUp() override { dir.write("src.img", source()); }

  runResult sh(const std::string& command) { return dir.runProgram("/bin/sh", {"sh", "-c", command}); }

  // dd's blocks of 1000 bytes through a pipe into quarnel acquire -.
  runResult piped(const std::string& words) {
    return sh("dd if=src.img bs=1000 status=none | '" + quarnelBinary() + "' acquire - " + words);
  }

  // quarnel acquire - ARGS with src.img redirected to standard input and
  // the environment's words before it (a shim's settings).
  runResult redirected(std::vector<std::string> env, const std::string& args) {
    std::string words;
    for (const std::string& w : env) words += "'" + w + "' ";
    return sh("env " + words + "'" + shimSanitizerOption() + "' '" + quarnelBinary() + "' acquire " + args + " < src.img");
  }

  runDir dir;
};

TEST_F(AcquireStdinTools, CmpFindsTheRawImageAndTheSplitSetEqualToTheBytes) {
  struct {
    const char* title;
    std::string words;
    std::string files;  // the image's files, in order
  } cases[] = {
      {"raw", "disk.dd", "disk.dd"},
      {"split, the last part short", "disk.001 --split 2M", "disk.001 disk.002 disk.003"},
      {"split, parts of no whole number of segments", "disk.aa --split 3000000", "disk.aa disk.ab"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    sh("rm -f disk.* Hashes-*");
    std::string target = c.words.substr(0, c.words.find(' '));
    runResult r = piped(c.words + " md5 -q -s 2M");
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    runResult same = sh("cat " + c.files + " | cmp - src.img");
    EXPECT_EQ(same.code, 0) << same.out << same.err;
    EXPECT_EQ(dir.read("Hashes-" + target + "-md5.csv"), expectedHashFile("md5", source(), 2 * MiB));
  }
}

TEST_F(AcquireStdinTools, EwfToolsAcceptTheImageAndExportTheBytes) {
  const std::vector<std::string> options = {"", "--compress fast --split 2M"};
  for (const std::string& extra : options) {
    SCOPED_TRACE(extra);
    sh("rm -rf disk.E0* Hashes-*");
    runResult r = piped("disk.E01 md5 sha1 -q -s 2M " + extra);
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    runResult verified = sh("ewfverify -q disk.E01");
    EXPECT_EQ(verified.code, 0) << verified.out << verified.err;
    EXPECT_NE(verified.out.find("MD5 hash stored in file:\t\t" + hexDigest("md5", source())), std::string::npos)
        << verified.out;
    EXPECT_NE(verified.out.find("SHA1:\t" + hexDigest("sha1", source())), std::string::npos) << verified.out;
    // To standard output: the bytes, then the tool's line that it
    // succeeded.
    runResult exported = sh("ewfexport -q -u -f raw -t - disk.E01");
    ASSERT_EQ(exported.code, 0) << exported.err;
    EXPECT_TRUE(exported.out == source() + "ewfexport: SUCCESS\n") << exported.out.size() << " bytes exported";
    runResult info = sh("ewfinfo disk.E01");
    EXPECT_NE(info.out.find("\tMedia size:\t\t5.0 MiB (5243904 bytes)\n"), std::string::npos) << info.out;
    EXPECT_EQ(dir.read("Hashes-disk.E01-md5.csv"), expectedHashFile("md5", source(), 2 * MiB));
  }
}

TEST_F(AcquireStdinTools, AByteStoredWrongInAPartMadeAsTheBytesCameIsCaught) {
  runResult r = dir.runProgram(
      "/usr/bin/env",
      {"env", std::string("LD_PRELOAD=") + QUARNEL_FLIP_WRITE_SHIM, "QUARNEL_FLIP_NAME=disk.003.partial",
       "QUARNEL_FLIP_AT=1000", shimSanitizerOption(), quarnelBinary(), "acquire", "-q", "-", "disk.001", "md5", "-s", "2M",
       "--split", "2M"},
      source());
  EXPECT_EQ(r.code, 1) << r.out << r.err;
  std::string tail = "\nImage NOT verified: 1 segment(s) of disk.001 differ from the source.\n"
                     "Image differs from the source: bytes 4194304 to 5243903 (sectors 8192 to 10241).\n";
  ASSERT_GE(r.out.size(), tail.size()) << r.out;
  EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail) << r.out;
  EXPECT_EQ(dir.read("Hashes-disk.001-md5.csv"), expectedHashFile("md5", source(), 2 * MiB));
}

// Each refusal comes before the first read: the bytes are all still there
// for cat, which reads on from where acquire left standard input.
TEST_F(AcquireStdinTools, ARefusedRunReadsNoByte) {
  const std::vector<std::string> refused = {"-j 4 - disk.dd md5",        "--resume - disk.dd md5",
                                            "--media - disk.dd md5",     "-b zero - disk.E01 md5",
                                            "--compress fast - disk.dd md5", "- disk.001 md5"};
  for (const std::string& words : refused) {
    SCOPED_TRACE(words);
    runResult r = sh("{ '" + quarnelBinary() + "' acquire " + words + "; echo \"exit $?\"; cat >rest; } <src.img");
    EXPECT_NE(r.out.find("error: "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\nexit 255\n"), std::string::npos) << r.out;
    EXPECT_TRUE(dir.read("rest") == source()) << dir.read("rest").size() << " bytes left";
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"rest", "src.img"}));
    sh("rm rest");
  }
}

// A sender that stalls (a hung connection): 1000 bytes, then the pipe held
// open with nothing more. Interrupted once the run has made its files (it
// has then begun to read), it ends as an interrupted run ends, at once.
TEST_F(AcquireStdinTools, AnInterruptionEndsARunWhoseSenderHasStalled) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  std::string binary = quarnelBinary(), out = dir.absolute("stdout.txt");
  std::vector<std::string> words = {"./quarnel", "acquire", "-q", "-", "disk.dd", "md5", "-l", "case.log"};
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.path().c_str()) != 0) ::_exit(127);
    int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(fds[0], 0);
    ::dup2(o, 1);
    ::dup2(o, 2);
    ::close(fds[1]);
    ::execv(binary.c_str(), argv.data());
    ::_exit(127);
  }
  ASSERT_GT(pid, 0);
  ::close(fds[0]);
  std::string sent(1000, 'x');
  ASSERT_EQ(::write(fds[1], sent.data(), sent.size()), 1000);
  bool reading =
      eventually([&] { return dir.exists("disk.dd.partial") && dir.exists("Hashes-disk.dd-md5.csv.partial"); });
  ::kill(pid, reading ? SIGINT : SIGKILL);
  int status = 0;
  bool ended = eventually([&] { return ::waitpid(pid, &status, WNOHANG) == pid; });
  ::close(fds[1]);  // a run that did not end sees the end of its input now
  if (!ended) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  }
  ASSERT_TRUE(reading) << "no files made within the limit";
  ASSERT_TRUE(ended) << "the run went on waiting for standard input";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 255) << status;
  const std::string error = "interrupted (incomplete hash files kept: Hashes-disk.dd-md5.csv.partial)";
  EXPECT_TRUE(dir.read("stdout.txt").ends_with("./quarnel: error: " + error + "\n")) << dir.read("stdout.txt");
  EXPECT_NE(dir.read("case.log").find("\noutcome: error: " + error + "\nexit code: 255\n"), std::string::npos)
      << dir.read("case.log");
  EXPECT_FALSE(dir.exists("disk.dd"));
  EXPECT_FALSE(dir.exists("Hashes-disk.dd-md5.csv"));
}

// A terminal as standard input gives keys typed, not a disk: refused at
// once, never waited on, nothing made.
TEST_F(AcquireStdinTools, ATerminalAsStandardInputIsRefused) {
  auto [out, code] = runOnPty(dir, {"acquire", "-", "disk.dd", "md5", "-l", "case.log"}, 200);
  EXPECT_EQ(code, 255);
  EXPECT_EQ(out, "./quarnel: error: standard input is a terminal, not a disk: send the source's bytes to it through "
                 "a pipe, as in ssh HOST dd if=/dev/sdb | quarnel acquire - TARGET HASHTYPE.\r\n");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"src.img"});
}

// A read that fails midway, at sector 5000 (in the second segment): the
// run ends with the error; no image and no hash file is published.
TEST_F(AcquireStdinTools, AReadThatFailsMidwayIsAnErrorThatPublishesNothing) {
  const std::vector<std::string> targets = {"disk.dd", "disk.001 --split 2M", "disk.E01"};
  for (const std::string& target : targets) {
    SCOPED_TRACE(target);
    sh("rm -rf disk.* Hashes-*");
    runResult r = redirected({std::string("LD_PRELOAD=") + QUARNEL_BAD_SECTORS_SHIM,
                              "QUARNEL_SHIM_FILE=" + dir.absolute("src.img"), "QUARNEL_SHIM_SECTORS=5000"},
                             "-q - " + target + " md5 -s 2M");
    EXPECT_EQ(r.code, 255) << r.out << r.err;
    std::string name = target.substr(0, target.find(' '));
    EXPECT_NE(r.out.find("error: read standard input at sector 5000 (byte 2560000): Input/output error"),
              std::string::npos)
        << r.out;
    EXPECT_FALSE(dir.exists(name));
    EXPECT_FALSE(dir.exists("Hashes-" + name + "-md5.csv"));
  }
}

// A directory as standard input: its first read fails, before any file of
// the run is made.
TEST_F(AcquireStdinTools, AReadThatFailsIsAnError) {
  sh("mkdir d");
  runResult r = sh("'" + quarnelBinary() + "' acquire - disk.dd md5 < d");
  EXPECT_EQ(r.code, 255);
  EXPECT_NE(r.out.find("error: read standard input: Is a directory"), std::string::npos) << r.out;
  EXPECT_FALSE(dir.exists("disk.dd.partial"));
  EXPECT_FALSE(dir.exists("Hashes-disk.dd-md5.csv.partial"));
}

}  // namespace
