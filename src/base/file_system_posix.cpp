// Files by name on POSIX. Every file the program opens for its own reading
// or writing is opened without blocking, so that a FIFO cannot hang the
// open, and its kind is checked on the opened file before it is used.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/file_system.h"
#include "base/system_posix.h"

namespace platform {
namespace {

// The kinds of file an opening takes: regular files and directories (the
// callers refuse directories with messages of their own), for inputs also
// block devices. Anything else is refused with the path and the refusal.
struct fileKinds {
  bool blockDevices;
  const char* refusal;
};
constexpr fileKinds kInputKinds{true, " is not a regular file or block device"};
constexpr fileKinds kOutputKinds{false, " is not a regular file"};

Error refuseKind(const std::string& path, mode_t mode, const fileKinds& kinds) {
  if (S_ISREG(mode) || S_ISDIR(mode) || (kinds.blockDevices && S_ISBLK(mode))) return std::nullopt;
  return path + kinds.refusal;
}

// A failed open of a file of a refused kind (a FIFO or socket gives ENXIO)
// is told by its kind.
Error openError(const std::string& path, int code, const fileKinds& kinds) {
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) {
    if (Error kind = refuseKind(path, st.st_mode, kinds)) return kind;
  }
  return osError("open", path, code);
}

Error makeBlocking(int fd, const std::string& path) {
  int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return osError("open", path, errno);
  return std::nullopt;
}

// Checks the kind of a file opened without blocking and makes it blocking
// for ordinary use; st gets the file's status.
Error acceptOpened(int fd, const std::string& path, const fileKinds& kinds, struct stat* st) {
  if (::fstat(fd, st) != 0) return osError("stat", path, errno);
  if (Error kind = refuseKind(path, st->st_mode, kinds)) return kind;
  return makeBlocking(fd, path);
}

// Opens path with flags without blocking and accepts it; -1 and the error
// when it fails or is refused.
int openAccepted(const std::string& path, int flags, const fileKinds& kinds, struct stat* st,
                 Error* err) {
  int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
  *err = fd < 0 ? openError(path, errno, kinds) : acceptOpened(fd, path, kinds, st);
  if (!*err) return fd;
  if (fd >= 0) ::close(fd);
  return -1;
}

// The directory entry of a renamed file reaches the device with its
// directory; a file system that cannot sync a directory is left as it is.
void syncDirOf(const std::string& path) {
  size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

std::unique_ptr<inputFile> openRead(const std::string& path, Error* err) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *err = osError("open", path, errno);
    return nullptr;
  }
  *err = std::nullopt;
  return fileInput(fd, path);
}

std::unique_ptr<inputFile> openInput(const std::string& path, Error* err) {
  struct stat st;
  int fd = openAccepted(path, O_RDONLY, kInputKinds, &st, err);
  if (fd < 0) return nullptr;
  if (S_ISBLK(st.st_mode)) return openBlockDevice(fd, path, st.st_rdev, err);
  return fileInput(fd, path);
}

std::unique_ptr<outputFile> create(const std::string& path, Error* err) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0666);
  *err = fd < 0 ? osError("open", path, errno) : makeBlocking(fd, path);
  if (fd >= 0 && *err) ::close(fd);
  if (*err) return nullptr;
  return fileOutput(fd, path);
}

std::unique_ptr<outputFile> createChecked(const std::string& path, const fileCheck& check,
                                          Error* err) {
  struct stat st;
  int fd = openAccepted(path, O_WRONLY | O_CREAT, kOutputKinds, &st, err);
  if (fd < 0) return nullptr;
  if (check) *err = check(statusOf(st));
  if (!*err && ::ftruncate(fd, 0) != 0) *err = osError("truncate", path, errno);
  if (*err) {
    ::close(fd);
    return nullptr;
  }
  return fileOutput(fd, path);
}

Error refuseSpecialFile(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return refuseKind(path, st.st_mode, kOutputKinds);
}

Error replaceFile(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return osError("rename", from, errno);
  syncDirOf(to);
  return std::nullopt;
}

statResult statPath(const std::string& path) {
  statResult r;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    r.err = osError("stat", path, errno);
    return r;
  }
  r.status = statusOf(st);
  return r;
}

// A rename replaces a file whoever holds it open.
Error probeWritable(const std::string& path, bool /*replaced*/) {
  // An existing file is opened without O_TRUNC, so its content stays as is.
  int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd >= 0) {
    struct stat st;
    Error err = acceptOpened(fd, path, kOutputKinds, &st);
    ::close(fd);
    return err;
  }
  if (errno != ENOENT) return openError(path, errno, kOutputKinds);
  fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return osError("open", path, errno);
  ::close(fd);
  if (::unlink(path.c_str()) != 0) return osError("remove", path, errno);
  return std::nullopt;
}

bool sameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

Error appendDurably(const std::string& path, const std::string& text) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (fd < 0) return osError("open", path, errno);
  Error err;
  size_t done = 0;
  while (!err && done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) err = osError("write", path, errno);
    if (n > 0) done += static_cast<size_t>(n);
  }
  if (!err && ::fsync(fd) != 0) err = osError("sync", path, errno);
  if (::close(fd) != 0 && !err) err = osError("close", path, errno);
  return err;
}

}  // namespace platform
