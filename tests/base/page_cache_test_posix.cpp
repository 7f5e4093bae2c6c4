// Whether the page cache holds a file whole: a file just written and read
// does; the same file with one page dropped from the cache does not, nor
// does an empty file or a path that does not open.
#include "base/page_cache.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "testing/scratch_dir.h"

namespace {

// Drops the file's pages from the cache once they are on the disk; false
// where the call fails.
bool dropPages(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  bool dropped = ::fdatasync(fd) == 0 && ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0;
  ::close(fd);
  return dropped;
}

// Reads length bytes of the file from offset.
void readPart(const std::string& path, int64_t offset, size_t length) {
  std::ifstream in(path, std::ios::binary);
  in.seekg(offset);
  std::string bytes(length, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(length));
  ASSERT_EQ(in.gcount(), static_cast<std::streamsize>(length));
}

// tmpfs and ramfs drop no page: there is nowhere else the bytes are.
bool inMemory(const std::string& path) {
  struct statfs fs;
  return ::statfs(path.c_str(), &fs) == 0 && (fs.f_type == TMPFS_MAGIC || fs.f_type == RAMFS_MAGIC);
}

TEST(PageCache, AFileIsWholeInTheCacheOnlyOnceEveryPageIsRead) {
  scratchDir dir;
  // Not a whole number of pages: the last one is partly the file's.
  constexpr int64_t kSize = 1024 * 1024 + 100;
  std::string path = dir.write("img.dd", std::string(kSize, 'x'));
  readPart(path, 0, kSize);  // for file systems that do not keep what was written
  EXPECT_TRUE(platform::wholeInPageCache(path));
  if (inMemory(path)) GTEST_SKIP() << "a memory file system keeps its pages";
  ASSERT_TRUE(dropPages(path));
  EXPECT_FALSE(platform::wholeInPageCache(path));
  // Its last bytes read back: the first page still misses.
  readPart(path, kSize - 100, 100);
  EXPECT_FALSE(platform::wholeInPageCache(path));
  readPart(path, 0, kSize);
  EXPECT_TRUE(platform::wholeInPageCache(path));
}

TEST(PageCache, NothingToReadIsNotCached) {
  scratchDir dir;
  EXPECT_FALSE(platform::wholeInPageCache(dir.write("empty.dd", "")));
  EXPECT_FALSE(platform::wholeInPageCache(dir.absolute("missing.dd")));
}

}  // namespace
