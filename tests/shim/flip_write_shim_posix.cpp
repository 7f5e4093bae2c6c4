// A storage device that corrupts what is written to it, for the end-to-end
// tests, put in front of the C library with LD_PRELOAD: of the bytes that
// write, pwrite and pwrite64 put into one chosen file, the one at a chosen
// offset of that file is stored with its bits inverted; the call reports
// success as the device would. Configured by the environment:
//   QUARNEL_FLIP_NAME  the file, by the end of its path ("disk.002.partial")
//   QUARNEL_FLIP_AT    the offset within that file of the byte to invert
// Everything else passes through untouched.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using writeFunc = ssize_t (*)(int, const void*, size_t);
using pwriteFunc = ssize_t (*)(int, const void*, size_t, off_t);

bool isChosen(int fd) {
  const char* name = std::getenv("QUARNEL_FLIP_NAME");
  if (!name || !*name) return false;
  char link[64];
  char path[4096];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t n = readlink(link, path, sizeof path - 1);
  if (n <= 0) return false;
  std::string p(path, static_cast<size_t>(n));
  std::string want(name);
  return p.size() >= want.size() && p.compare(p.size() - want.size(), want.size(), want) == 0;
}

int64_t flipAt() {
  const char* at = std::getenv("QUARNEL_FLIP_AT");
  return at ? std::strtoll(at, nullptr, 10) : -1;
}

// The bytes to write at offset, with the chosen one inverted when they
// hold it; empty when they do not.
std::vector<uint8_t> flipped(int fd, const void* buf, size_t count, int64_t offset) {
  int64_t at = flipAt();
  if (at < offset || at >= offset + static_cast<int64_t>(count) || !isChosen(fd)) return {};
  std::vector<uint8_t> bytes(static_cast<const uint8_t*>(buf), static_cast<const uint8_t*>(buf) + count);
  bytes[static_cast<size_t>(at - offset)] ^= 0xff;
  return bytes;
}

}  // namespace

extern "C" ssize_t pwrite(int fd, const void* buf, size_t count, off_t offset) {
  static auto real = reinterpret_cast<pwriteFunc>(dlsym(RTLD_NEXT, "pwrite"));
  std::vector<uint8_t> bytes = flipped(fd, buf, count, offset);
  return real(fd, bytes.empty() ? buf : bytes.data(), count, offset);
}

extern "C" ssize_t pwrite64(int fd, const void* buf, size_t count, off_t offset) {
  static auto real = reinterpret_cast<pwriteFunc>(dlsym(RTLD_NEXT, "pwrite64"));
  std::vector<uint8_t> bytes = flipped(fd, buf, count, offset);
  return real(fd, bytes.empty() ? buf : bytes.data(), count, offset);
}

extern "C" ssize_t write(int fd, const void* buf, size_t count) {
  static auto real = reinterpret_cast<writeFunc>(dlsym(RTLD_NEXT, "write"));
  off_t offset = lseek(fd, 0, SEEK_CUR);
  std::vector<uint8_t> bytes = offset < 0 ? std::vector<uint8_t>{} : flipped(fd, buf, count, offset);
  return real(fd, bytes.empty() ? buf : bytes.data(), count);
}
