// A spinning disk that the kernel sees: a FUSE file system that serves one
// read-only file, "disk", with the bytes of an image, and charges every
// read a delay in proportion to its distance from where the previous read
// ended, as a disk's head pays to move (up to a full stroke). Reads that
// follow on from each other cost nothing. One head: the file system is
// single-threaded, so reads are served one at a time in the order they
// come. With a cost of 0 it is a plain, fast file system. The file is opened
// for direct I/O, so every read comes here at the offset and length asked.
//   quarnel_seek_cost_fuse IMAGE MICROSECONDS_PER_MIB MOUNTPOINT
// It returns once the file system is mounted (or with the reason it could
// not be) and serves it in the background until it is unmounted.
#define FUSE_USE_VERSION 31

#include <errno.h>
#include <fcntl.h>
#include <fuse.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

constexpr char kFile[] = "/disk";
constexpr int64_t kMiB = 1024 * 1024;
// A full stroke: no move costs more.
constexpr int64_t kMostMicros = 15000;

struct image {
  int fd = -1;
  int64_t size = 0;
  int64_t microsPerMiB = 0;
  int64_t head = 0;  // where the previous read ended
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

// The head's move to offset.
void seekTo(int64_t offset) {
  int64_t distance = offset > served.head ? offset - served.head : served.head - offset;
  if (distance == 0) return;
  int64_t micros = std::min(kMostMicros, std::max<int64_t>(1, distance * served.microsPerMiB / kMiB));
  if (served.microsPerMiB > 0) std::this_thread::sleep_for(std::chrono::microseconds(micros));
}

int readFile(const char*, char* buffer, size_t size, off_t offset, fuse_file_info*) {
  if (offset >= served.size) return 0;
  int64_t n = std::min<int64_t>(static_cast<int64_t>(size), served.size - offset);
  seekTo(offset);
  int64_t done = 0;
  while (done < n) {
    ssize_t got = ::pread(served.fd, buffer + done, static_cast<size_t>(n - done), offset + done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -errno;
    if (got == 0) break;
    done += got;
  }
  served.head = offset + done;
  return static_cast<int>(done);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s IMAGE MICROSECONDS_PER_MIB MOUNTPOINT\n", argv[0]);
    return 2;
  }
  served.fd = ::open(argv[1], O_RDONLY | O_CLOEXEC);
  struct stat st;
  if (served.fd < 0 || ::fstat(served.fd, &st) != 0) {
    std::fprintf(stderr, "%s: %s: %s\n", argv[0], argv[1], std::strerror(errno));
    return 1;
  }
  served.size = st.st_size;
  served.microsPerMiB = std::strtoll(argv[2], nullptr, 10);

  fuse_operations ops{};
  ops.getattr = getAttributes;
  ops.readdir = readDirectory;
  ops.open = openFile;
  ops.read = readFile;
  // Single-threaded: one head, reads served in the order they come.
  std::vector<char*> args = {argv[0], argv[3], const_cast<char*>("-s"), const_cast<char*>("-o"),
                             const_cast<char*>("ro,fsname=quarnel-seek-cost")};
  return fuse_main(static_cast<int>(args.size()), args.data(), &ops, nullptr);
}
