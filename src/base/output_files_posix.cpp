// POSIX side of the files a run writes.
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <vector>

#include "base/output_files.h"
#include "base/system_posix.h"

namespace platform {
namespace {

// A name that changes hands while this run takes it is tried again, a few
// times; more means another program keeps changing it.
constexpr int kCreateAttempts = 8;
// Links followed in a chain before a name counts as a loop.
constexpr int kMostLinks = 16;

std::string folderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string elementOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

fileId idOf(const struct stat& st) { return statusOf(st).id; }

// A dangling link leads to the name it holds: that name is the file the
// output would become.
std::string linkTarget(const std::string& path) {
  std::vector<char> text(PATH_MAX + 1);
  ssize_t n = ::readlink(path.c_str(), text.data(), text.size() - 1);
  if (n <= 0) return std::string();
  std::string target(text.data(), static_cast<size_t>(n));
  if (target[0] == '/') return target;
  return folderOf(path) + "/" + target;
}

Error keyAt(const std::string& path, nameKey* key, int depth) {
  struct stat st;
  std::string folder = folderOf(path);
  if (::stat(folder.c_str(), &st) != 0) return osError("stat", folder, errno);
  key->folder = idOf(st);
  key->element = elementOf(path);
  key->file = fileId{};
  if (::stat(path.c_str(), &st) == 0) {
    key->file = idOf(st);
    return std::nullopt;
  }
  std::string target;
  if (depth < kMostLinks && ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) target = linkTarget(path);
  if (target.empty()) return std::nullopt;
  nameKey followed;
  if (keyAt(target, &followed, depth + 1)) return std::nullopt;
  *key = followed;
  return std::nullopt;
}

// The name still leads to the open file fd: nobody replaced it meanwhile.
bool stillNamed(int fd, const std::string& path) {
  struct stat byFd, byName;
  if (::fstat(fd, &byFd) != 0 || ::lstat(path.c_str(), &byName) != 0) return false;
  return byFd.st_dev == byName.st_dev && byFd.st_ino == byName.st_ino;
}

std::string heldByAnother(const std::string& path) {
  return path + " is being written by another run, refusing to take it over";
}

class posixHeldFile : public heldFile {
 public:
  posixHeldFile(int fd, std::string name, fileId id) : fd_(fd), name_(std::move(name)), id_(id) {}
  ~posixHeldFile() override { closeOnce(fd_, name_); }
  const std::string& Name() const override { return name_; }
  fileId Id() const override { return id_; }
  std::unique_ptr<outputFile> Writer(Error* err) override {
    int fd = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    *err = fd < 0 ? Error(osError("open", name_, errno)) : std::nullopt;
    return fd < 0 ? nullptr : fileOutput(fd, name_);
  }

 private:
  int fd_;
  std::string name_;
  fileId id_;
};

enum class taken { held, retry, failed };

// The file just created is ours once it is locked and still has the name:
// another run that thought it stale may have locked or removed it first.
taken lockCreated(int fd, const std::string& path, std::unique_ptr<heldFile>* held, Error* err) {
  struct stat st;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !stillNamed(fd, path) || ::fstat(fd, &st) != 0) {
    ::close(fd);
    return taken::retry;
  }
  int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    *err = osError("open", path, errno);
    ::close(fd);
    return taken::failed;
  }
  *held = std::make_unique<posixHeldFile>(fd, path, idOf(st));
  return taken::held;
}

// An existing name: a link or a dead run's file is removed; a file that
// another live run holds locked is refused.
taken removeStale(const std::string& path, Error* err) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT ? taken::retry : taken::failed;
  if (S_ISLNK(st.st_mode)) {
    *err = removeName(path);
    return *err ? taken::failed : taken::retry;
  }
  if (!S_ISREG(st.st_mode)) {
    *err = path + " is not a regular file";
    return taken::failed;
  }
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT || errno == ELOOP) return taken::retry;
    *err = osError("open", path, errno);
    return taken::failed;
  }
  taken result = taken::retry;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    *err = heldByAnother(path);
    result = taken::failed;
  } else if (stillNamed(fd, path)) {
    *err = removeName(path);
    if (*err) result = taken::failed;
  }
  ::close(fd);
  return result;
}

// The reader of a file taken over shares the file's position with its
// writer: the writer starts with a Truncate, which sets it.
std::unique_ptr<inputFile> readerOf(int fd, const std::string& path, Error* err) {
  int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) {
    *err = osError("open", path, errno);
    return nullptr;
  }
  return fileInput(copy, path);
}

// The opened file is the regular file under the name, and no live run
// holds it.
Error holdExisting(int fd, const std::string& path, fileId* id) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return osError("stat", path, errno);
  if (!S_ISREG(st.st_mode)) return path + " is not a regular file";
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return heldByAnother(path);
  if (!stillNamed(fd, path)) return heldByAnother(path);
  int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return osError("open", path, errno);
  *id = idOf(st);
  return std::nullopt;
}

// Only whole records stay: the file is cut back to its size before them.
class posixAppendedFile : public appendedFile {
 public:
  posixAppendedFile(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
  ~posixAppendedFile() override { closeOnce(fd_, name_); }

  Error Append(const std::string& text) override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return osError("stat", name_, errno);
    start_ = st.st_size;
    end_ = start_;
    Error err = writeAll(text);
    if (!err && ::fsync(fd_) != 0) err = osError("sync", name_, errno);
    if (err) return cutBack(*err);
    end_ = start_ + static_cast<int64_t>(text.size());
    return std::nullopt;
  }

  Error Withdraw() override {
    struct stat st;
    if (end_ == start_) return std::nullopt;
    if (::fstat(fd_, &st) != 0) return osError("stat", name_, errno);
    if (st.st_size != end_) return std::nullopt;  // another record follows: ours stays
    if (::ftruncate(fd_, static_cast<off_t>(start_)) != 0) return osError("truncate", name_, errno);
    end_ = start_;
    if (::fsync(fd_) != 0) return osError("sync", name_, errno);
    return std::nullopt;
  }

 private:
  Error writeAll(const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
      ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return osError("write", name_, errno);
      if (n == 0) return osError("write", name_, EIO);
      done += static_cast<size_t>(n);
    }
    return std::nullopt;
  }

  std::string cutBack(std::string err) {
    if (::ftruncate(fd_, static_cast<off_t>(start_)) != 0) err += "; " + osError("truncate", name_, errno);
    return err;
  }

  int fd_;
  std::string name_;
  int64_t start_ = 0;
  int64_t end_ = 0;
};

// The lock is waited for: two runs that end together append one after the
// other.
Error lockForAppend(int fd, const std::string& path) {
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) return osError("lock", path, errno);
  }
  return std::nullopt;
}

}  // namespace

Error keyOfName(const std::string& path, nameKey* key) { return keyAt(path, key, 0); }

std::unique_ptr<heldFile> createHeld(const std::string& path, Error* err) {
  *err = std::nullopt;
  std::unique_ptr<heldFile> held;
  for (int attempt = 0; attempt < kCreateAttempts; attempt++) {
    atNameSeam("create", path);
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    taken step;
    if (fd >= 0) {
      step = lockCreated(fd, path, &held, err);
    } else if (errno == EEXIST) {
      step = removeStale(path, err);
    } else {
      *err = osError("open", path, errno);
      step = taken::failed;
    }
    if (step == taken::held) return held;
    if (step == taken::failed) return nullptr;
  }
  *err = heldByAnother(path);
  return nullptr;
}

std::unique_ptr<heldFile> takeOverHeld(const std::string& path, std::unique_ptr<inputFile>* content, Error* err) {
  *err = std::nullopt;
  atNameSeam("take over", path);
  int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return nullptr;
    *err = errno == ELOOP ? path + " is a symbolic link, refusing to follow it" : osError("open", path, errno);
    return nullptr;
  }
  fileId id;
  *err = holdExisting(fd, path, &id);
  if (!*err) *content = readerOf(fd, path, err);
  if (*err) {
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<posixHeldFile>(fd, path, id);
}

Error removeName(const std::string& path) {
  if (::unlink(path.c_str()) != 0) return osError("remove", path, errno);
  return std::nullopt;
}

bool nameExists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

Error linkName(const std::string& existing, const std::string& name) {
  if (::link(existing.c_str(), name.c_str()) != 0) return osError("link", name, errno);
  return std::nullopt;
}

Error moveName(const std::string& from, const std::string& to) {
  atNameSeam("publish", to);
  if (::rename(from.c_str(), to.c_str()) != 0) return osError("rename", from, errno);
  int dir = ::open(folderOf(to).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);  // a file system that cannot sync a directory is left as it is
    ::close(dir);
  }
  return std::nullopt;
}

std::unique_ptr<appendedFile> openAppended(const std::string& path, const openedCheck& check, Error* err) {
  atNameSeam("append", path);
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) {
    *err = errno == ELOOP ? path + " is a symbolic link, refusing to follow it" : osError("open", path, errno);
    return nullptr;
  }
  struct stat st;
  *err = ::fstat(fd, &st) != 0 ? Error(osError("stat", path, errno)) : std::nullopt;
  if (!*err && !S_ISREG(st.st_mode)) *err = path + " is not a regular file";
  if (!*err && check) *err = check(idOf(st));
  if (!*err) *err = lockForAppend(fd, path);
  int flags = ::fcntl(fd, F_GETFL);
  if (!*err && (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)) *err = osError("open", path, errno);
  if (*err) {
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<posixAppendedFile>(fd, path);
}

}  // namespace platform
