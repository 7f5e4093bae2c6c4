#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "base/page_cache.h"

namespace platform {

namespace {

// The mapping asked about at a time: a vector of a byte per page, 64 KiB
// for 256 MiB of 4 KiB pages.
constexpr int64_t kWindow = 256 * 1024 * 1024;

// Every page of [offset, offset + length) in the cache.
bool windowCached(int fd, int64_t offset, int64_t length, int64_t page) {
  void* at = ::mmap(nullptr, static_cast<size_t>(length), PROT_READ, MAP_SHARED, fd, offset);
  if (at == MAP_FAILED) return false;
  std::vector<unsigned char> resident(static_cast<size_t>((length + page - 1) / page));
  bool all = ::mincore(at, static_cast<size_t>(length), resident.data()) == 0 &&
             std::all_of(resident.begin(), resident.end(), [](unsigned char r) { return (r & 1) != 0; });
  ::munmap(at, static_cast<size_t>(length));
  return all;
}

}  // namespace

bool wholeInPageCache(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  int64_t size = ::lseek(fd, 0, SEEK_END);
  int64_t page = ::sysconf(_SC_PAGESIZE);
  bool all = size > 0 && page > 0;
  for (int64_t offset = 0; all && offset < size; offset += kWindow) {
    all = windowCached(fd, offset, std::min(kWindow, size - offset), page);
  }
  ::close(fd);
  return all;
}

}  // namespace platform
