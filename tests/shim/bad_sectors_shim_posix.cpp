// A failing disk for the end-to-end tests, put in front of the C library
// with LD_PRELOAD: read, pread and pread64 of one chosen file fail at
// chosen 512-byte sectors the way the kernel fails a bad sector. A read
// that reaches one delivers the bytes before it (a short read); a read that
// starts in it fails with EIO. Configured by the environment:
//   QUARNEL_SHIM_FILE     the file (any path of it: compared by device and inode)
//   QUARNEL_SHIM_SECTORS  "S", "S-T" or "S-T:K" joined by commas: sticky
//                         sectors, or ones that fail the first K reads that
//                         reach each of them ("0:0": none, the shim's cost only)
//   QUARNEL_SHIM_GONE     "S:ENODEV", "S:ENXIO" or "S:EOF": the disk is unplugged
//                         at the first read that starts at or after sector S;
//                         that read and every later one fail with the error, or
//                         (EOF) meet the end, as Linux reads a removed drive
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

#include "sector_list.h"

namespace {

using failingDisk::kSector;

using preadFunc = ssize_t (*)(int, void*, size_t, off_t);
using readFunc = ssize_t (*)(int, void*, size_t);

struct shim {
  bool active = false;
  dev_t device = 0;
  ino_t inode = 0;
  failingDisk::badSectors bad;
  int64_t goneAt = -1;  // sector; -1: the disk stays
  int goneErrno = 0;    // 0: reads meet the end
  bool gone = false;
  std::mutex mu;
  preadFunc realPread = nullptr;
  preadFunc realPread64 = nullptr;
  readFunc realRead = nullptr;
};

void parseGone(const char* text, shim& s) {
  if (text == nullptr) return;
  char* rest = nullptr;
  s.goneAt = std::strtoll(text, &rest, 10);
  std::string how = *rest == ':' ? rest + 1 : "";
  s.goneErrno = how == "ENODEV" ? ENODEV : how == "ENXIO" ? ENXIO : 0;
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
      made->bad = failingDisk::parseSectors(sectors);
      parseGone(std::getenv("QUARNEL_SHIM_GONE"), *made);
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

// What a read of n bytes at offset gets: may bytes of it (n, or the bytes
// before the first bad sector reached), or err when it fails (EIO when it
// starts in a bad sector). Past the end of a file a read meets the end, as
// it would; so does every read of an unplugged disk that fails with none.
struct verdict {
  int64_t may = 0;
  int err = 0;
};

verdict allowed(shim& s, int64_t offset, int64_t n, int64_t size) {
  std::lock_guard<std::mutex> lock(s.mu);
  if (s.goneAt >= 0 && offset >= s.goneAt * kSector) s.gone = true;
  if (s.gone) return {0, s.goneErrno};
  if (offset >= size) return {n, 0};
  auto it = s.bad.lower_bound(offset / kSector);
  if (n <= 0 || it == s.bad.end() || it->first * kSector >= offset + n) return {n, 0};
  int64_t start = it->first * kSector;
  if (start > offset) return {start - offset, 0};
  if (it->second > 0 && --it->second == 0) s.bad.erase(it);
  return {0, EIO};
}

ssize_t positioned(preadFunc real, int fd, void* buf, size_t n, off_t offset) {
  shim& s = state();
  int64_t size = chosenSize(s, fd);
  if (size < 0) return real(fd, buf, n, offset);
  verdict v = allowed(s, offset, static_cast<int64_t>(n), size);
  if (v.err) {
    errno = v.err;
    return -1;
  }
  return real(fd, buf, static_cast<size_t>(v.may), offset);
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
  verdict v = allowed(s, offset, static_cast<int64_t>(n), size);
  if (v.err) {
    errno = v.err;
    return -1;
  }
  return s.realRead(fd, buf, static_cast<size_t>(v.may));
}

}  // extern "C"
