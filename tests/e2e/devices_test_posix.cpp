// Block devices as input, on loop devices made here (root only; skipped
// with the reason elsewhere): digests equal those of the backing bytes
// whatever the logical sector, a partition reads as its own range, hash
// files cross-check between a device and its image both ways, and output
// names come from the device's name. Pipes, sockets and character devices
// are refused without waiting on them.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <vector>
#include <thread>

#include "base/cores.h"
#include "e2e/run_util.h"
#include "testing/loop_device.h"
#include "testing/sample_digests.h"

namespace {

constexpr int64_t MiB = 1024 * 1024;

std::string nodeName(const std::string& device) { return device.substr(device.rfind('/') + 1); }

std::string calcSummary(const std::string& input, const std::string& output) {
  return "Segment hashes calculated. \nInput file: " + input + ". Output file(s): " + output + "\n";
}

bool endsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

struct deviceCase {
  const char* title;
  int64_t sectorSize;
  int64_t size;
  std::string segmentSize;
  int64_t segmentBytes;
};

// 2M + 512 is no multiple of 4096: segments start inside device sectors.
TEST(Devices, DigestsEqualThoseOfTheBackingBytes) {
  const deviceCase cases[] = {
      {"512-byte sectors", 512, 9 * MiB + 3 * 512, "2M", 2 * MiB},
      {"4096-byte sectors, 4096-byte segments", 4096, 9 * MiB, "2M", 2 * MiB},
      {"4096-byte sectors, segments off the device's sectors", 4096, 9 * MiB, "2097664", 2 * MiB + 512},
  };
  for (const deviceCase& c : cases) {
    SCOPED_TRACE(c.title);
    runDir dir;
    std::string data = sampleBytes(static_cast<size_t>(c.size));
    loopDevice loop(dir.write("img.dd", data), {.sectorSize = c.sectorSize});
    if (loop.path().empty()) GTEST_SKIP() << loop.skipReason();
    // Workers read whole device sectors into their own aligned buffers.
    for (const std::string jobs : {"1", "0", "64"}) {
      SCOPED_TRACE("--jobs " + jobs);
      runResult r = dir.run({"calc", loop.path(), "md5", "sha1", "-s", c.segmentSize, "-j", jobs, "-l", "case.log"});
      ASSERT_EQ(r.code, 0) << r.out << r.err;
      std::string stem = "Hashes-" + nodeName(loop.path());
      for (const std::string hash : {"md5", "sha1"}) {
        EXPECT_EQ(dir.read(stem + "-" + hash + ".csv"), expectedHashFile(hash, data, c.segmentBytes)) << hash;
      }
    }
    std::string log = dir.read("case.log");
    std::string device = "\nimage device: block device, logical sector " + std::to_string(c.sectorSize) + " bytes";
    EXPECT_NE(log.find(device), std::string::npos) << log;
  }
}

TEST(Devices, PartitionReadsAsItsOwnRange) {
  runDir dir;
  std::string data = sampleBytes(9 * MiB);
  writeMbr(data, 2048, 8192);  // 1 MiB in, 4 MiB long
  loopDevice loop(dir.write("disk.dd", data), {.partitions = true});
  if (loop.path().empty()) GTEST_SKIP() << loop.skipReason();
  std::string part = loop.partition(1);
  if (part.empty()) GTEST_SKIP() << "the kernel shows no partition of " << loop.path();
  runResult r = dir.run({"calc", part, "sha256", "-s", "2M"});
  std::string output = "Hashes-" + nodeName(part) + "-sha256.csv";
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_TRUE(endsWith(r.out, calcSummary(part, output))) << r.out;
  EXPECT_EQ(dir.read(output), expectedHashFile("sha256", data.substr(MiB, 4 * MiB), 2 * MiB));
}

// The examiner's check: does the drive still match its image, and the
// image its drive.
TEST(Devices, HashFilesCrossCheckBetweenDeviceAndImage) {
  runDir dir;
  std::string data = sampleBytes(5 * MiB);
  loopDevice loop(dir.write("img.dd", data));
  if (loop.path().empty()) GTEST_SKIP() << loop.skipReason();
  ASSERT_EQ(dir.run({"calc", "img.dd", "md5", "-s", "2M"}).code, 0);
  ASSERT_EQ(dir.run({"calc", loop.path(), "md5", "-s", "2M"}).code, 0);
  std::string fromDevice = "Hashes-" + nodeName(loop.path()) + "-md5.csv";
  const std::pair<std::string, std::string> checks[] = {
      {loop.path(), "Hashes-img.dd-md5.csv"},
      {"img.dd", fromDevice},
  };
  for (const auto& [input, hashes] : checks) {
    runResult r = dir.run({"verify", input, hashes});
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_TRUE(endsWith(r.out, "Segment hashes verified. \nInput data file: " + input +
                                    ". Input hashes file: " + hashes + ". \nNumber of different segments: 0. \n"))
        << r.out;
  }
  EXPECT_EQ(dir.read("Diffs-Hashes-img.dd-md5.csv"), "") << "published empty";
}

// A device named like a container holds raw bytes: no question is asked.
TEST(Devices, ContainerNameAsksNothing) {
  runDir dir;
  std::string data = sampleBytes(3 * MiB);
  loopDevice loop(dir.write("img.dd", data));
  if (loop.path().empty()) GTEST_SKIP() << loop.skipReason();
  dir.symlink(loop.path(), "case.E01");
  runResult r = dir.run({"calc", "case.E01", "md5"});
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_EQ(r.out.find("Do you want to continue?"), std::string::npos) << r.out;
  EXPECT_EQ(dir.read("Hashes-case.E01-md5.csv"), expectedHashFile("md5", data, 4096 * MiB));
}

TEST(Devices, EmptyDeviceIsRefused) {
  runDir dir;
  loopDevice loop(dir.write("empty.dd", ""));
  if (loop.path().empty()) GTEST_SKIP() << loop.skipReason();
  runResult r = dir.run({"calc", loop.path(), "md5"});
  EXPECT_EQ(r.code, 255);
  EXPECT_EQ(r.out, "./quarnel: error: <inputfile> is empty, cannot calculate segment hashes over empty files.\n");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"empty.dd"});
}

// A FIFO without a writer would hang an ordinary open for ever.
TEST(Devices, PipesSocketsAndCharacterDevicesAreRefused) {
  runDir dir;
  ASSERT_EQ(::mkfifo(dir.absolute("fifo").c_str(), 0600), 0);
  int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::string sockPath = dir.absolute("sock");
  ASSERT_LT(sockPath.size(), sizeof address.sun_path);
  sockPath.copy(address.sun_path, sockPath.size());
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  dir.write("img.dd", sampleBytes(MiB));
  ASSERT_EQ(dir.run({"calc", "img.dd", "md5"}).code, 0);
  const std::vector<std::string> runs[] = {
      {"calc", "fifo", "md5"},
      {"calc", "sock", "md5"},
      {"calc", "/dev/null", "md5"},
      {"verify", "fifo", "Hashes-img.dd-md5.csv"},
      {"verify", "img.dd", "fifo"},
  };
  for (const std::vector<std::string>& args : runs) {
    std::string refused = args[0] == "calc" || args[2] != "fifo" ? args[1] : args[2];
    runResult r = dir.run(args);
    EXPECT_EQ(r.code, 255) << args[1];
    EXPECT_EQ(r.out, "./quarnel: error: " + refused + " is not a regular file or block device, try --help\n");
  }
  ::close(sock);
}

// What the kernel says of the storage under a file: its file system's type
// from the mount table, and for a file system on a disk, that disk's
// queue/rotational in sysfs. Empty, with the reason in *unknown, where the
// environment does not tell (a chroot or container whose mount table lacks
// the file system, a device number sysfs does not know).
std::string kernelStorage(const std::string& file, bool* seekFree, std::string* unknown) {
  struct stat st;
  if (::stat(file.c_str(), &st) != 0) return "<no file>";
  std::string number = std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev));
  std::ifstream mounts("/proc/self/mountinfo");
  std::string type;
  for (std::string line; std::getline(mounts, line) && type.empty();) {
    std::istringstream words(line);
    std::string id, parent, dev, word;
    words >> id >> parent >> dev;
    if (dev != number) continue;
    while (words >> word && word != "-") {
    }
    words >> type;
  }
  *seekFree = type == "tmpfs";
  if (type == "tmpfs") return "memory file system tmpfs";
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path disk = fs::canonical("/sys/dev/block/" + number, ec);
  if (type.empty() || ec) {
    *unknown = "the storage under " + file + " (device " + number + ") is not in " +
               (type.empty() ? "/proc/self/mountinfo" : "/sys/dev/block") + " here";
    return "";
  }
  if (fs::exists(disk / "partition")) disk = disk.parent_path();
  std::string rotational;
  std::ifstream(disk / "queue" / "rotational") >> rotational;
  *seekFree = rotational == "0";
  return (rotational == "0" ? "non-rotational " : "rotational ") + disk.filename().string();
}

std::string logField(const std::string& log, const std::string& key) {
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with(key + ": ")) return line.substr(key.size() + 2);
  }
  return "<none>";
}

// --jobs auto over a loop device follows it to its backing file: a file in
// memory (tmpfs, where there is one) and one on the disk of the temporary
// directory, each as the kernel describes its storage.
TEST(Devices, AutoJobsFollowALoopDeviceToItsBackingFile) {
  int cores = platform::usableCores();
  std::vector<std::string> unknownHere;
  for (const std::string& base : {std::string(), sparseFileBase()}) {
    SCOPED_TRACE(base.empty() ? "temporary directory" : base);
    runDir dir(base);
    std::string data = sampleBytes(4 * MiB);
    loopDevice loop(dir.write("img.dd", data));
    if (loop.path().empty()) GTEST_SKIP() << loop.skipReason();
    runResult r = dir.run({"calc", loop.path(), "md5", "-s", "2M", "-l", "case.log"});
    ASSERT_EQ(r.code, 0) << r.out;
    bool seekFree = false;
    std::string unknown;
    std::string storage = kernelStorage(dir.absolute("img.dd"), &seekFree, &unknown);
    if (storage.empty()) {
      unknownHere.push_back(unknown);
      continue;
    }
    // A virtual disk's rotational flag is measured, and the choice names
    // the loop and the disk measured.
    std::string told = nodeName(loop.path()) + " over " + storage;
    std::string jobs = logField(dir.read("case.log"), "jobs");
    bool measured = !seekFree && cores > 1 && (storage.starts_with("rotational vd") || storage.starts_with("rotational xvd"));
    if (measured) {
      std::string disk = storage.substr(std::string("rotational ").size());
      std::regex chosen("(1|" + std::to_string(cores) + ") \\(auto: measured [0-9.]+ [MG]B/s parallel against [0-9.]+ "
                        "[MG]B/s sequential on " + nodeName(loop.path()) + " over " + disk + "\\)");
      EXPECT_TRUE(std::regex_match(jobs, chosen)) << jobs;
    } else {
      EXPECT_EQ(jobs, std::to_string(seekFree ? cores : 1) + " (auto: " + told + ")");
    }
    EXPECT_EQ(dir.read("Hashes-" + nodeName(loop.path()) + "-md5.csv"), expectedHashFile("md5", data, 2 * MiB));
  }
  if (unknownHere.size() == 2) GTEST_SKIP() << unknownHere[0] << "; " << unknownHere[1];
}

}  // namespace
