// A real block device with bad sectors: the FUSE file system of tests/shim
// serves an image whose chosen sectors fail with EIO, and a loop device over
// its file is what quarnel reads, through the kernel's block layer and with
// O_DIRECT as any drive. Needs root, /dev/fuse and loop devices; where one is
// missing the cases say why they skip. The oracles are digests of the same
// bytes with the unreadable sectors zeroed and the maps written by hand; the
// device fails whole logical sectors, 512 or 4096 bytes as the kernel says.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <fstream>

#include "e2e/run_util.h"
#include "testing/loop_device.h"
#include "testing/sample_digests.h"

namespace {

constexpr int64_t MiB = 1024 * 1024;
// Three segments of 2 MiB and one of 8 KiB; a whole number of 4096-byte
// sectors, as a loop device with them needs.
const std::string kImage = sampleBytes(6 * MiB + 8192, 11);
// Bad: one sector, a run across the first two segments, the very last
// sector; sector 2000 fails once only and reads on the second try.
const char* const kBadSpec = "100,4095-4097,12303,2000:1";

// The failing file system, mounted at mountPoint until it goes; skipReason()
// says why it is not there.
class failingDisk {
 public:
  failingDisk(const runDir& dir, const std::string& image, const std::string& sectors) {
#ifndef QUARNEL_BAD_SECTORS_FUSE
    (void)dir, (void)image, (void)sectors;
    skipReason_ = "built without libfuse3 (libfuse3-dev): no failing FUSE disk";
#else
    if (::geteuid() != 0) {
      skipReason_ = "a FUSE file system under a loop device needs root";
      return;
    }
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
      skipReason_ = "no usable /dev/fuse here";
      return;
    }
    dir.makeDir("mnt");
    runResult r = dir.runProgram(QUARNEL_BAD_SECTORS_FUSE,
                                 {"quarnel_bad_sectors_fuse", dir.absolute(image), sectors, dir.absolute("mnt")});
    if (r.code != 0) {
      skipReason_ = "the FUSE file system could not be mounted (is /dev/fuse or fusermount3 usable?): " + r.err;
      return;
    }
    mountPoint_ = dir.absolute("mnt");
#endif
  }
  // The helper serves until unmounted; a mount still busy is detached lazily.
  ~failingDisk() {
    if (!mountPoint_.empty() && ::umount2(mountPoint_.c_str(), 0) != 0) ::umount2(mountPoint_.c_str(), MNT_DETACH);
  }
  failingDisk(const failingDisk&) = delete;
  failingDisk& operator=(const failingDisk&) = delete;

  std::string file() const { return mountPoint_ + "/disk"; }
  bool mounted() const { return !mountPoint_.empty(); }
  const std::string& skipReason() const { return skipReason_; }

 private:
  std::string mountPoint_;
  std::string skipReason_;
};

std::string nodeName(const std::string& device) { return device.substr(device.rfind('/') + 1); }

// The logical block size that the kernel gives the device; 0 if unknown.
int64_t kernelSectorSize(const std::string& device) {
  std::ifstream in("/sys/block/" + nodeName(device) + "/queue/logical_block_size");
  int64_t size = 0;
  in >> size;
  return size;
}

struct sectorSpan {
  int64_t first;
  int64_t last;
};

std::string zeroed(std::string bytes, const std::vector<sectorSpan>& spans) {
  for (const sectorSpan& s : spans) {
    std::fill(bytes.begin() + s.first * 512, bytes.begin() + (s.last + 1) * 512, '\0');
  }
  return bytes;
}

// What the device loses: the logical sectors that hold the bad 512-byte ones.
struct deviceCase {
  int64_t sectorSize;
  std::vector<sectorSpan> lost;
  const char* map;
  const char* summary;
  std::vector<std::string> diffLines;
  const char* firstUnreadable;
};

const deviceCase kCases[] = {
    {512,
     {{100, 100}, {4095, 4097}, {12303, 12303}},
     "100,100\r\n4095,4097\r\n12303,12303\r\n",
     "Unreadable sectors: 5 in 3 ranges, read as zeros; listed in ",
     {"\"Segment 0,4095 not verified: unreadable sectors 100, 4095\"\r\n",
      "\"Segment 4096,8191 not verified: unreadable sectors 4096-4097\"\r\n",
      "\"Segment 12288,12303 not verified: unreadable sectors 12303\"\r\n"},
     "at sector 100 (byte 51200): Input/output error"},
    {4096,
     {{96, 103}, {4088, 4103}, {12296, 12303}},
     "96,103\r\n4088,4103\r\n12296,12303\r\n",
     "Unreadable sectors: 32 in 3 ranges, read as zeros; listed in ",
     {"\"Segment 0,4095 not verified: unreadable sectors 96-103, 4088-4095\"\r\n",
      "\"Segment 4096,8191 not verified: unreadable sectors 4096-4103\"\r\n",
      "\"Segment 12288,12303 not verified: unreadable sectors 12296-12303\"\r\n"},
     "at sector 96 (byte 49152): Input/output error"},
};

std::string joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& line : lines) all += line;
  return all;
}

void expectCalcZero(const runDir& dir, const std::string& device, const deviceCase& c, const std::string& jobs) {
  SCOPED_TRACE("calc -b zero --jobs " + jobs);
  runResult r = dir.run({"calc", device, "md5", "sha1", "-s", "2M", "-j", jobs, "-b", "zero"});
  EXPECT_EQ(r.code, 3) << r.out << r.err;
  std::string map = "Unreadable-" + nodeName(device) + ".csv";
  EXPECT_NE(r.out.find(std::string("\n") + c.summary + map + "\n"), std::string::npos) << r.out;
  std::string oracle = zeroed(kImage, c.lost);
  std::string stem = "Hashes-" + nodeName(device);
  EXPECT_EQ(dir.read(stem + "-md5.csv"), expectedHashFile("md5", oracle, 2 * MiB));
  EXPECT_EQ(dir.read(stem + "-sha1.csv"), expectedHashFile("sha1", oracle, 2 * MiB));
  EXPECT_EQ(dir.read(map), c.map);
}

// The hash file holds the zero-filled digests: each segment with a lost
// sector matches them and is still not verified.
void expectVerifyZero(const runDir& dir, const std::string& device, const deviceCase& c, const std::string& jobs) {
  SCOPED_TRACE("verify -b zero --jobs " + jobs);
  dir.write("zeroed.csv", expectedHashFile("md5", zeroed(kImage, c.lost), 2 * MiB));
  runResult r = dir.run({"verify", device, "zeroed.csv", "-j", jobs, "-b", "zero"});
  EXPECT_EQ(r.code, static_cast<int>(c.diffLines.size())) << r.out << r.err;
  EXPECT_EQ(dir.read("Diffs-zeroed.csv"), joined(c.diffLines));
}

void expectStop(const runDir& dir, const std::string& device, const deviceCase& c, const std::string& jobs) {
  SCOPED_TRACE("-b stop --jobs " + jobs);
  std::string error = "quarnel: error: read " + device + " " + c.firstUnreadable;
  runResult r = dir.run({"calc", device, "md5", "-s", "2M", "-j", jobs, "-b", "stop", "-o", "stopped"});
  EXPECT_EQ(r.code, 255);
  EXPECT_NE(r.out.find(error), std::string::npos) << r.out << r.err;
  EXPECT_FALSE(dir.exists("stopped-md5.csv"));
  dir.write("clean.csv", expectedHashFile("md5", kImage, 2 * MiB));
  r = dir.run({"verify", device, "clean.csv", "-j", jobs});
  EXPECT_EQ(r.code, 255);
  EXPECT_NE(r.out.find(error), std::string::npos) << r.out << r.err;
}

TEST(BadSectorsDevice, ZeroAndStopOnALoopDeviceOverAFailingDisk) {
  for (const deviceCase& c : kCases) {
    SCOPED_TRACE(std::to_string(c.sectorSize) + "-byte sectors");
    runDir dir;
    dir.write("img.dd", kImage);
    failingDisk disk(dir, "img.dd", kBadSpec);
    if (!disk.mounted()) GTEST_SKIP() << disk.skipReason();
    loopDevice loop(disk.file(), {.sectorSize = c.sectorSize, .readOnly = true});
    if (loop.path().empty()) GTEST_SKIP() << loop.skipReason();
    ASSERT_EQ(kernelSectorSize(loop.path()), c.sectorSize);
    for (const std::string jobs : {"1", "0"}) {
      expectCalcZero(dir, loop.path(), c, jobs);
      expectVerifyZero(dir, loop.path(), c, jobs);
      expectStop(dir, loop.path(), c, jobs);
    }
  }
}

}  // namespace
