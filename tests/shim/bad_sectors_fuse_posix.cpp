// A failing disk that the kernel sees: a FUSE file system that serves one
// read-only file, "disk", with the bytes of an image, whose chosen 512-byte
// sectors fail. A read that reaches a bad sector fails whole with EIO, as a
// drive fails a command that reaches one. The file is opened for direct
// I/O, so no page cache stands between a reader (a loop device over the
// file) and the failures: every read comes here at the offset and length
// asked.
//   quarnel_bad_sectors_fuse IMAGE SECTORS MOUNTPOINT
// SECTORS as in sector_list.h. It returns once the file system is mounted
// (or with the reason it could not be) and serves it in the background
// until it is unmounted.
#define FUSE_USE_VERSION 31

#include <errno.h>
#include <fcntl.h>
#include <fuse.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "sector_list.h"

namespace {

constexpr char kFile[] = "/disk";

struct image {
  int fd = -1;
  int64_t size = 0;
  failingDisk::badSectors bad;
};

image served;

int getAttributes(const char* path, struct stat* st, fuse_file_info*) {
  std::memset(st, 0, sizeof *st);
  if (std::strcmp(path, "/") == 0) {
    st->st_mode = S_IFDIR | 0555;
    st->st_nlink = 2;
  } else if (std::strcmp(path, kFile) == 0) {
    st->st_mode = S_IFREG | 0444;
    st->st_nlink = 1;
    st->st_size = served.size;
  } else {
    return -ENOENT;
  }
  return 0;
}

int readDirectory(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*,
                  fuse_readdir_flags) {
  if (std::strcmp(path, "/") != 0) return -ENOENT;
  for (const char* name : {".", "..", kFile + 1}) fill(buffer, name, nullptr, 0, fuse_fill_dir_flags{});
  return 0;
}

int openFile(const char* path, fuse_file_info* fi) {
  if (std::strcmp(path, kFile) != 0) return -ENOENT;
  if ((fi->flags & O_ACCMODE) != O_RDONLY) return -EROFS;
  fi->direct_io = 1;
  return 0;
}

// True when [offset, offset + n) reaches a sector that still fails; each
// transient sector reached uses up one failure.
bool reachesBadSector(int64_t offset, int64_t n) {
  bool fails = false;
  auto it = served.bad.lower_bound(offset / failingDisk::kSector);
  while (it != served.bad.end() && it->first * failingDisk::kSector < offset + n) {
    fails = true;
    if (it->second > 0 && --it->second == 0) {
      it = served.bad.erase(it);
    } else {
      ++it;
    }
  }
  return fails;
}

int readFile(const char*, char* buffer, size_t size, off_t offset, fuse_file_info*) {
  if (offset >= served.size) return 0;
  int64_t n = std::min<int64_t>(static_cast<int64_t>(size), served.size - offset);
  if (reachesBadSector(offset, n)) return -EIO;
  int64_t done = 0;
  while (done < n) {
    ssize_t got = ::pread(served.fd, buffer + done, static_cast<size_t>(n - done), offset + done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -errno;
    if (got == 0) break;
    done += got;
  }
  return static_cast<int>(done);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s IMAGE SECTORS MOUNTPOINT\n", argv[0]);
    return 2;
  }
  served.fd = ::open(argv[1], O_RDONLY | O_CLOEXEC);
  struct stat st;
  if (served.fd < 0 || ::fstat(served.fd, &st) != 0) {
    std::fprintf(stderr, "%s: %s: %s\n", argv[0], argv[1], std::strerror(errno));
    return 1;
  }
  served.size = st.st_size;
  served.bad = failingDisk::parseSectors(argv[2]);

  fuse_operations ops{};
  ops.getattr = getAttributes;
  ops.readdir = readDirectory;
  ops.open = openFile;
  ops.read = readFile;
  // Single-threaded: the transient sectors' counts need no lock.
  std::vector<char*> args = {argv[0], argv[3], const_cast<char*>("-s"), const_cast<char*>("-o"),
                             const_cast<char*>("ro,fsname=quarnel-failing-disk")};
  return fuse_main(static_cast<int>(args.size()), args.data(), &ops, nullptr);
}
