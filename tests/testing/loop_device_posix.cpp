#include "testing/loop_device.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

// Runs a shell command; true when it succeeds. Keeps its first line of output.
bool runCommand(const std::string& command, std::string* firstLine) {
  FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) return false;
  char line[256] = {};
  bool got = std::fgets(line, sizeof line, pipe) != nullptr;
  int status = ::pclose(pipe);
  std::string text = got ? line : "";
  while (!text.empty() && text.back() == '\n') text.pop_back();
  if (firstLine) *firstLine = text;
  return status == 0;
}

bool isBlockDevice(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISBLK(st.st_mode);
}

}  // namespace

loopDevice::loopDevice(const std::string& backingFile, options opts) {
  if (::geteuid() != 0) {
    skipReason_ = "loop devices need root";
    return;
  }
  std::string command = "losetup -f --show --sector-size " + std::to_string(opts.sectorSize) +
                        (opts.partitions ? " -P" : "") + (opts.readOnly ? " -r" : "") +
                        (opts.offset ? " -o " + std::to_string(opts.offset) : "") + " '" + backingFile + "'";
  std::string path;
  if (!runCommand(command, &path) || !isBlockDevice(path)) {
    skipReason_ = "no loop device could be made here (" + command + ")";
    return;
  }
  path_ = path;
}

loopDevice::~loopDevice() {
  if (!path_.empty()) runCommand("losetup -d " + path_, nullptr);
}

// The kernel scans the table when the device is made, but udev-less
// systems may show no node until partx asks again; the node then appears
// within moments.
std::string loopDevice::partition(int n) const {
  if (path_.empty()) return std::string();
  std::string node = path_ + "p" + std::to_string(n);
  // The kernel's own list, not the node: a node may be left from before.
  std::string known = "/sys/class/block/" + node.substr(node.rfind('/') + 1);
  auto present = [&] { return ::access(known.c_str(), F_OK) == 0 && isBlockDevice(node); };
  if (!present()) runCommand("partx -a " + path_, nullptr);
  for (int tries = 0; tries < 50 && !present(); ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return present() ? node : std::string();
}

void writeMbr(std::string& bytes, uint32_t start, uint32_t count) {
  auto putLe32 = [&bytes](size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xff);
  };
  constexpr size_t kFirstEntry = 446;
  for (size_t i = kFirstEntry; i < 510; ++i) bytes[i] = 0;
  bytes[kFirstEntry + 4] = static_cast<char>(0x83);  // Linux
  putLe32(kFirstEntry + 8, start);
  putLe32(kFirstEntry + 12, count);
  bytes[510] = static_cast<char>(0x55);
  bytes[511] = static_cast<char>(0xaa);
}
