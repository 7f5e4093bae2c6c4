// A failing disk for the end-to-end tests, put in front of the C library
// with LD_PRELOAD: read, pread and pread64 of one chosen file fail at
// chosen 512-byte sectors the way the kernel fails a bad sector. A read
// that reaches one delivers the bytes before it (a short read); a read that
// starts in it fails with EIO. Configured by the environment:
//   QUARNEL_SHIM_FILE     the file (any path of it: compared by device and inode)
//   QUARNEL_SHIM_SECTORS  "S", "S-T" or "S-T:K" joined by commas: sticky
//                         sectors, or ones that fail the first K reads that
//                         reach each of them ("0:0": none, the shim's cost only)
// Everything else passes through untouched.
#include <dlfcn.h>
#include <errno.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace {

constexpr int64_t kSector = 512;

using preadFunc = ssize_t (*)(int, void*, size_t, off_t);
using readFunc = ssize_t (*)(int, void*, size_t);

struct shim {
  bool active = false;
  dev_t device = 0;
  ino_t inode = 0;
  std::map<int64_t, int> bad;  // sector -> failures left, -1 for ever
  std::mutex mu;
  preadFunc realPread = nullptr;
  preadFunc realPread64 = nullptr;
  readFunc realRead = nullptr;
};

void parseSectors(const char* text, std::map<int64_t, int>& bad) {
  std::string list(text);
  size_t at = 0;
  while (at < list.size()) {
    size_t end = list.find(',', at);
    std::string item = list.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? list.size() : end + 1;
    char* rest = nullptr;
    int64_t first = std::strtoll(item.c_str(), &rest, 10);
    int64_t last = *rest == '-' ? std::strtoll(rest + 1, &rest, 10) : first;
    int failures = *rest == ':' ? std::atoi(rest + 1) : -1;
    for (int64_t s = first; s <= last && failures != 0; s++) bad[s] = failures;
  }
}

shim& state() {
  static shim* s = [] {
    auto* made = new shim;
    made->realPread = reinterpret_cast<preadFunc>(dlsym(RTLD_NEXT, "pread"));
    made->realPread64 = reinterpret_cast<preadFunc>(dlsym(RTLD_NEXT, "pread64"));
    made->realRead = reinterpret_cast<readFunc>(dlsym(RTLD_NEXT, "read"));
    const char* file = std::getenv("QUARNEL_SHIM_FILE");
    const char* sectors = std::getenv("QUARNEL_SHIM_SECTORS");
    struct stat st;
    if (file && sectors && ::stat(file, &st) == 0) {
      made->active = true;
      made->device = st.st_dev;
      made->inode = st.st_ino;
      parseSectors(sectors, made->bad);
    }
    return made;
  }();
  return *s;
}

// The size of the chosen file open on fd (for a device, no limit), or -1
// for any other file.
int64_t chosenSize(shim& s, int fd) {
  struct stat st;
  if (!s.active || ::fstat(fd, &st) != 0 || st.st_dev != s.device || st.st_ino != s.inode) return -1;
  return S_ISREG(st.st_mode) ? st.st_size : INT64_MAX;
}

// How many of n bytes at offset may be read: n, the bytes before the first
// bad sector reached, or -1 when the read starts in one (it then fails).
// Past the end of a file a read meets the end, as it would.
int64_t allowed(shim& s, int64_t offset, int64_t n, int64_t size) {
  if (offset >= size) return n;
  std::lock_guard<std::mutex> lock(s.mu);
  auto it = s.bad.lower_bound(offset / kSector);
  if (n <= 0 || it == s.bad.end() || it->first * kSector >= offset + n) return n;
  int64_t start = it->first * kSector;
  if (start > offset) return start - offset;
  if (it->second > 0 && --it->second == 0) s.bad.erase(it);
  return -1;
}

ssize_t positioned(preadFunc real, int fd, void* buf, size_t n, off_t offset) {
  shim& s = state();
  int64_t size = chosenSize(s, fd);
  if (size < 0) return real(fd, buf, n, offset);
  int64_t may = allowed(s, offset, static_cast<int64_t>(n), size);
  if (may < 0) {
    errno = EIO;
    return -1;
  }
  return real(fd, buf, static_cast<size_t>(may), offset);
}

}  // namespace

extern "C" {

ssize_t pread(int fd, void* buf, size_t n, off_t offset) { return positioned(state().realPread, fd, buf, n, offset); }

ssize_t pread64(int fd, void* buf, size_t n, off_t offset) {
  return positioned(state().realPread64, fd, buf, n, offset);
}

ssize_t read(int fd, void* buf, size_t n) {
  shim& s = state();
  int64_t size = chosenSize(s, fd);
  if (size < 0) return s.realRead(fd, buf, n);
  off_t offset = ::lseek(fd, 0, SEEK_CUR);
  if (offset < 0) return s.realRead(fd, buf, n);
  int64_t may = allowed(s, offset, static_cast<int64_t>(n), size);
  if (may < 0) {
    errno = EIO;
    return -1;
  }
  return s.realRead(fd, buf, static_cast<size_t>(may));
}

}  // extern "C"
