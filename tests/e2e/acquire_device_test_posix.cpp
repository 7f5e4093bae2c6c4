// acquire of block devices and onto file systems that cannot take the
// image: a loop device acquired to an EWF image that says it holds a
// physical disk; a target on a file system of the source device (a
// partition of it, mounted) and a target on a file system too small for
// it refused before anything is read, nothing written. Needs root to make
// loop devices and mount; each case says why it skips without.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>

#include "e2e/run_util.h"
#include "testing/loop_device.h"
#include "testing/sample_digests.h"

namespace {

constexpr int64_t MiB = 1024 * 1024;

std::string nodeName(const std::string& device) { return device.substr(device.rfind('/') + 1); }

// A file system mounted at a folder for the life of a case.
class mounted {
 public:
  mounted(const std::string& source, const std::string& at, const char* type, const char* data)
      : at_(at), error_(::mount(source.c_str(), at.c_str(), type, 0, data) == 0 ? "" : std::strerror(errno)) {}
  ~mounted() {
    if (error_.empty()) ::umount2(at_.c_str(), MNT_DETACH);
  }
  mounted(const mounted&) = delete;
  mounted& operator=(const mounted&) = delete;
  const std::string& error() const { return error_; }

 private:
  std::string at_;
  std::string error_;
};

TEST(AcquireDevices, ALoopDeviceBecomesAnEwfImageOfAPhysicalDisk) {
  runDir dir;
  std::string data = sampleBytes(5 * MiB, 5);
  loopDevice loop(dir.write("disk.raw", data));
  if (loop.path().empty()) GTEST_SKIP() << loop.skipReason();
  runResult r = dir.run({"acquire", "-q", loop.path(), "disk.E01", "md5", "-s", "2M"});
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("\nImage verified: every segment of disk.E01 equals the source.\n"), std::string::npos)
      << r.out;
  EXPECT_EQ(dir.read("Hashes-" + nodeName(loop.path()) + "-md5.csv"), expectedHashFile("md5", data, 2 * MiB));
  runResult info = dir.runProgram("/bin/sh", {"sh", "-c", "ewfinfo disk.E01"});
  EXPECT_NE(info.out.find("\tMedia type:\t\tfixed disk\n\tIs physical:\t\tyes\n"), std::string::npos) << info.out;
  runResult exported = dir.runProgram("/bin/sh", {"sh", "-c", "ewfexport -q -u -f raw -t out disk.E01"});
  ASSERT_EQ(exported.code, 0) << exported.out << exported.err;
  EXPECT_EQ(dir.read("out.raw"), data);
}

TEST(AcquireDevices, ATargetOnAFileSystemOfTheSourceIsRefused) {
  runDir dir;
  std::string data(24 * MiB, '\0');
  writeMbr(data, 2048, 40960);  // 1 MiB in, 20 MiB long
  loopDevice loop(dir.write("disk.dd", data), {.partitions = true});
  if (loop.path().empty()) GTEST_SKIP() << loop.skipReason();
  std::string part = loop.partition(1);
  if (part.empty()) GTEST_SKIP() << "the kernel shows no partition of " << loop.path();
  runResult made = dir.runProgram("/bin/sh", {"sh", "-c", "mkfs.ext2 -q " + part});
  if (made.code != 0) GTEST_SKIP() << "mkfs.ext2 failed: " << made.out << made.err;
  dir.makeDir("mnt");
  mounted fs(part, dir.absolute("mnt"), "ext2", "");
  if (!fs.error().empty()) GTEST_SKIP() << "cannot mount " << part << " (" << fs.error() << ")";
  struct sourceCase {
    const char* title;
    std::string source;
  };
  for (const sourceCase& c : {sourceCase{"the whole disk", loop.path()}, sourceCase{"the partition itself", part}}) {
    SCOPED_TRACE(c.title);
    runResult r = dir.run({"acquire", c.source, "mnt/disk.dd", "md5"});
    EXPECT_EQ(r.code, 255);
    EXPECT_EQ(r.out, "./quarnel: error: target mnt/disk.dd is on a file system of " + nodeName(part) +
                         ", which lies on the source " + c.source +
                         ": an acquisition never writes to the device it reads.\n");
    EXPECT_FALSE(dir.exists("mnt/disk.dd"));
    EXPECT_FALSE(dir.exists("mnt/disk.dd.partial"));
    EXPECT_FALSE(dir.exists("Hashes-" + nodeName(c.source) + "-md5.csv.partial"));
  }
}

TEST(AcquireDevices, ATargetTooBigForItsFileSystemIsRefusedWithTheNumbers) {
  runDir dir;
  dir.write("src.img", sampleBytes(3 * MiB));
  dir.makeDir("small");
  mounted fs("tmpfs", dir.absolute("small"), "tmpfs", "size=1m");
  if (!fs.error().empty()) GTEST_SKIP() << "cannot mount a tmpfs here (" << fs.error() << ")";
  struct roomCase {
    const char* title;
    std::string target;
    std::vector<std::string> options;
    int64_t needed;
  };
  const std::vector<roomCase> cases = {
      {"one raw file", "small/disk.dd", {}, 3 * MiB},
      {"split", "small/disk.001", {"--split", "1M"}, 3 * MiB},
      {"uncompressed EWF: chunk checksums and tables too", "small/disk.E01", {}, 3 * MiB + 12 * 97 + 65536},
  };
  for (const roomCase& c : cases) {
    SCOPED_TRACE(c.title);
    std::vector<std::string> args = {"acquire", "src.img", c.target, "md5"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    runResult r = dir.run(args);
    EXPECT_EQ(r.code, 255);
    EXPECT_EQ(r.out, "./quarnel: error: target " + c.target + " does not fit: the image takes " +
                         std::to_string(c.needed) + " bytes and its file system has 1048576 bytes free.\n");
    EXPECT_EQ(dir.entries().size(), 2u);
    EXPECT_FALSE(dir.exists("small/disk.dd.partial"));
  }
}

// A resumed acquisition needs the room of what its partial image does not
// hold yet: 4 MiB of a 5 MiB image kept, on a file system with 2 MiB free.
TEST(AcquireDevices, AResumedAcquisitionNeedsOnlyTheRoomItsPartialImageLacks) {
  runDir dir;
  std::string data = sampleBytes(5 * MiB, 6);
  dir.write("src.img", data);
  dir.makeDir("small");
  mounted fs("tmpfs", dir.absolute("small"), "tmpfs", "size=6m");
  if (!fs.error().empty()) GTEST_SKIP() << "cannot mount a tmpfs here (" << fs.error() << ")";
  std::vector<std::string> args = {"acquire", "-q", "src.img", "small/disk.dd", "md5", "-s", "2M", "-j", "1"};
  std::vector<std::string> failing = {"env", std::string("LD_PRELOAD=") + QUARNEL_BAD_SECTORS_SHIM,
                                      "QUARNEL_SHIM_FILE=" + dir.absolute("src.img"),
                                      "QUARNEL_SHIM_SECTORS=" + std::to_string((4 * MiB + 4096) / 512),
                                      "ASAN_OPTIONS=verify_asan_link_order=0", quarnelBinary()};
  failing.insert(failing.end(), args.begin(), args.end());
  ASSERT_EQ(dir.runProgram("/usr/bin/env", failing).code, 255);
  ASSERT_EQ(dir.read("small/disk.dd.partial").size(), static_cast<size_t>(4 * MiB));
  args.push_back("--resume");
  runResult r = dir.run(args);
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("\nImage verified: every segment of small/disk.dd equals the source.\n"), std::string::npos)
      << r.out;
  EXPECT_EQ(dir.read("small/disk.dd"), data);
}

}  // namespace
