// POSIX implementation of the platform layer.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/sysmacros.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/fatal.h"
#include "base/interruption.h"
#include "base/drives.h"
#include "base/platform.h"

namespace platform {
namespace {

std::string osError(const char* op, const std::string& path, int code) {
  return std::string(op) + " " + path + ": " + std::strerror(code);
}

// Block devices: their size and logical sector come from the device, the
// file status says 0 for both.
Error deviceSize(int fd, const std::string& path, int64_t* size) {
  uint64_t bytes = 0;
  if (::ioctl(fd, BLKGETSIZE64, &bytes) != 0) return osError("size of", path, errno);
  *size = static_cast<int64_t>(bytes);
  return std::nullopt;
}

// The model a disk gives for itself (sysfs); empty for partitions, loop
// and device-mapper nodes, which have none.
std::string deviceModel(dev_t dev) {
  std::string path = "/sys/dev/block/" + std::to_string(major(dev)) + ":" + std::to_string(minor(dev)) +
                     "/device/model";
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::string();
  char text[128];
  ssize_t n = ::read(fd, text, sizeof text);
  ::close(fd);
  std::string model(text, n > 0 ? static_cast<size_t>(n) : 0);
  while (!model.empty() && (model.back() == '\n' || model.back() == ' ')) model.pop_back();
  return model;
}

// The kinds of file read as input: regular files and block devices, and
// directories, which the callers refuse with messages of their own.
Error refuseInputKind(const std::string& path, mode_t mode) {
  if (S_ISREG(mode) || S_ISDIR(mode) || S_ISBLK(mode)) return std::nullopt;
  return path + " is not a regular file or block device";
}

// An open that fails on a socket (ENXIO) is told by the kind of file.
Error openInputError(const std::string& path, int code) {
  struct stat st;
  Error kind;
  if (code == ENXIO && ::stat(path.c_str(), &st) == 0) kind = refuseInputKind(path, st.st_mode);
  return kind ? kind : osError("open", path, code);
}

Error acceptInput(int fd, const std::string& path, struct stat* st) {
  if (::fstat(fd, st) != 0) return osError("stat", path, errno);
  if (Error kind = refuseInputKind(path, st->st_mode)) return kind;
  int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return osError("open", path, errno);
  return std::nullopt;
}

// Directories pass: the callers refuse them with messages of their own.
Error refuseKind(const std::string& path, mode_t mode) {
  if (S_ISREG(mode) || S_ISDIR(mode)) return std::nullopt;
  return path + " is not a regular file";
}

fileStatus statusOf(const struct stat& st) {
  fileStatus s;
  s.size = st.st_size;
  s.isDir = S_ISDIR(st.st_mode);
  s.id = fileId{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), true};
  return s;
}

// Files are opened with O_NONBLOCK, so that a FIFO cannot hang the open,
// and made blocking again for ordinary use.
Error makeBlocking(int fd, const std::string& path) {
  int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return osError("open", path, errno);
  return std::nullopt;
}

// Checks the kind of an opened file and makes it blocking; closes fd and
// gives the error when the file is refused.
Error acceptOpened(int fd, const std::string& path, fileStatus* status) {
  struct stat st;
  Error err;
  if (::fstat(fd, &st) != 0) err = osError("stat", path, errno);
  if (!err) err = refuseKind(path, st.st_mode);
  if (!err) err = makeBlocking(fd, path);
  if (err) {
    ::close(fd);
  } else if (status) {
    *status = statusOf(st);
  }
  return err;
}

// A failed open of a FIFO or socket (ENXIO) is told by its kind.
Error openError(const std::string& path, int code) {
  Error kind = refuseSpecialFile(path);
  return kind ? kind : osError("open", path, code);
}

// Closes fd once; a second Close of the same file is an error, as with the
// system's own descriptors.
Error closeOnce(int& fd, const std::string& name) {
  if (fd < 0) return osError("close", name, EBADF);
  int closing = fd;
  fd = -1;
  if (::close(closing) != 0) return osError("close", name, errno);
  return std::nullopt;
}

class posixInputFile : public inputFile {
 public:
  posixInputFile(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
  ~posixInputFile() override { Close(); }

  Error Close() override {
    return closeOnce(fd_, name_);
  }

  const std::string& Name() const override { return name_; }

  // A read may come up short (a signal, a pipe, a network file system):
  // reading goes on until the buffer is full, the end, or an error. As
  // with read(2), the end is reported by a read that delivers nothing.
  readResult Read(std::span<uint8_t> buffer) override {
    readResult r;
    while (static_cast<size_t>(r.n) < buffer.size()) {
      ssize_t n = ::read(fd_, buffer.data() + r.n, buffer.size() - static_cast<size_t>(r.n));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        r.err = osError("read", name_, errno);
        break;
      }
      if (n == 0) {
        r.eof = r.n == 0;  // bytes first: the next read reports the end
        break;
      }
      r.n += n;
    }
    return r;
  }

  readResult ReadAt(int64_t offset, std::span<uint8_t> buffer) override {
    readResult r;
    while (static_cast<size_t>(r.n) < buffer.size()) {
      ssize_t n = ::pread(fd_, buffer.data() + r.n, buffer.size() - r.n,
                          static_cast<off_t>(offset + r.n));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        r.err = osError("read", name_, errno);
        break;
      }
      if (n == 0) {
        r.eof = true;
        break;
      }
      r.n += n;
    }
    return r;
  }

  seekResult Seek(int64_t offset, seekFrom whence) override {
    seekResult r;
    int w = whence == seekFrom::start ? SEEK_SET : whence == seekFrom::current ? SEEK_CUR : SEEK_END;
    off_t pos = ::lseek(fd_, static_cast<off_t>(offset), w);
    if (pos < 0) {
      r.err = osError("seek", name_, errno);
    } else {
      r.offset = pos;
    }
    return r;
  }

  statResult Stat() override {
    statResult r;
    struct stat st;
    if (::fstat(fd_, &st) != 0) {
      r.err = osError("stat", name_, errno);
      return r;
    }
    r.status = statusOf(st);
    if (S_ISBLK(st.st_mode)) r.err = deviceSize(fd_, name_, &r.status.size);
    return r;
  }

 private:
  int fd_;
  std::string name_;
};

// A block device read with O_DIRECT, past the page cache: a drive's bytes
// do not push everything else out of memory, and a loop device is read at
// the speed of its backing file instead of being cached twice. Direct reads
// must be whole sectors into aligned memory; drives.h widens them.
class posixSectorDevice : public sectorDevice {
 public:
  posixSectorDevice(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
  ~posixSectorDevice() override { Close(); }

  Error Close() override {
    return closeOnce(fd_, name_);
  }

  Error Length(int64_t* bytes) override {
    uint64_t size = 0;
    if (::ioctl(fd_, BLKGETSIZE64, &size) != 0) return std::string(std::strerror(errno));
    *bytes = static_cast<int64_t>(size);
    return std::nullopt;
  }

  Error SectorSize(int64_t* bytes) override {
    int sector = 0;
    if (::ioctl(fd_, BLKSSZGET, &sector) != 0) return std::string(std::strerror(errno));
    *bytes = sector;
    return std::nullopt;
  }

  readResult ReadAt(int64_t offset, std::span<uint8_t> buffer) override {
    readResult r;
    ssize_t n;
    do {
      n = ::pread(fd_, buffer.data(), buffer.size(), static_cast<off_t>(offset));
    } while (n < 0 && errno == EINTR);
    if (n < 0) r.err = osError("read", name_, errno);
    if (n == 0) r.eof = true;
    if (n > 0) r.n = n;
    return r;
  }

 private:
  int fd_;
  std::string name_;
};

std::unique_ptr<inputFile> openBlockDevice(int fd, const std::string& path, dev_t dev, Error* err) {
  int flags = ::fcntl(fd, F_GETFL);
  // Without O_DIRECT (refused by a few drivers) reads go through the cache.
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_DIRECT);
  auto device = std::make_unique<posixSectorDevice>(fd, path);
  deviceInfo info;
  *err = describeDrive(*device, deviceKind::blockDevice, path, &info);
  if (*err) return nullptr;
  info.model = deviceModel(dev);
  return sectorAlignedInput(std::move(device), path, std::move(info));
}

class posixOutputFile : public outputFile {
 public:
  posixOutputFile(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
  ~posixOutputFile() override { Close(); }

  Error Close() override {
    return closeOnce(fd_, name_);
  }

  const std::string& Name() const override { return name_; }

  writeResult Write(std::span<const uint8_t> bytes) override {
    writeResult r;
    while (static_cast<size_t>(r.n) < bytes.size()) {
      ssize_t n = ::write(fd_, bytes.data() + r.n, bytes.size() - r.n);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        r.err = osError("write", name_, errno);
        return r;
      }
      r.n += n;
    }
    return r;
  }

  Error Sync() override {
    if (::fsync(fd_) != 0) return osError("sync", name_, errno);
    return std::nullopt;
  }

  Error Truncate(int64_t size) override {
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) return osError("truncate", name_, errno);
    if (::lseek(fd_, static_cast<off_t>(size), SEEK_SET) < 0) return osError("seek", name_, errno);
    return std::nullopt;
  }

 private:
  int fd_;
  std::string name_;
};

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

// A second request ends the process: the first one may be stuck in a read.
void onInterruption(int) {
  if (requestInterruption() > 1) ::_exit(kFatalExitCode);
}

void writeAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

}  // namespace

std::unique_ptr<inputFile> openRead(const std::string& path, Error* err) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *err = osError("open", path, errno);
    return nullptr;
  }
  *err = std::nullopt;
  return std::make_unique<posixInputFile>(fd, path);
}

// Opened without blocking, so that a FIFO without a writer cannot hang the
// open; the kind is checked on the opened file, then reads block again.
std::unique_ptr<inputFile> openInput(const std::string& path, Error* err) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  struct stat st;
  *err = fd < 0 ? openInputError(path, errno) : acceptInput(fd, path, &st);
  if (!*err && S_ISBLK(st.st_mode)) return openBlockDevice(fd, path, st.st_rdev, err);
  if (!*err) return std::make_unique<posixInputFile>(fd, path);
  if (fd >= 0) ::close(fd);
  return nullptr;
}

std::unique_ptr<outputFile> create(const std::string& path, Error* err) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0666);
  *err = fd < 0 ? osError("open", path, errno) : makeBlocking(fd, path);
  if (fd >= 0 && *err) ::close(fd);
  if (*err) return nullptr;
  return std::make_unique<posixOutputFile>(fd, path);
}

std::unique_ptr<outputFile> createChecked(const std::string& path, const fileCheck& check,
                                          Error* err) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd < 0) {
    *err = openError(path, errno);
    return nullptr;
  }
  fileStatus status;
  *err = acceptOpened(fd, path, &status);
  if (*err) return nullptr;
  if (check) *err = check(status);
  if (!*err && ::ftruncate(fd, 0) != 0) *err = osError("truncate", path, errno);
  if (*err) {
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<posixOutputFile>(fd, path);
}

Error refuseSpecialFile(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return refuseKind(path, st.st_mode);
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

Error probeWritable(const std::string& path) {
  // An existing file is opened without O_TRUNC, so its content stays as is.
  int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd >= 0) {
    Error err = acceptOpened(fd, path, nullptr);
    if (!err) ::close(fd);
    return err;
  }
  if (errno != ENOENT) return openError(path, errno);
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

bool backslashSeparates() { return false; }

// argv is the bytes of the names as they are on disk.
void utf8Args(int&, char**&) {}

std::string withoutDrive(const std::string& element) { return element; }

size_t verbatimPrefixLength(const std::string&) { return 0; }

std::string reservedDeviceName(const std::string&) { return std::string(); }

int consoleWidth() {
  struct winsize ws;
  if (!::isatty(STDOUT_FILENO)) return 0;
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0) return 0;
  return ws.ws_col;
}

std::optional<std::string> readStdinLine() {
  std::string line;
  char c;
  for (;;) {
    ssize_t n = ::read(STDIN_FILENO, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (line.empty()) return std::nullopt;
      return line;
    }
    if (c == '\n') return line;
    line.push_back(c);
  }
}

std::string hostName() {
  char name[HOST_NAME_MAX + 1] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return std::string();
  return name;
}

std::string absolutePath(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  std::vector<char> dir(PATH_MAX + 1);
  if (::getcwd(dir.data(), dir.size()) == nullptr) return path;
  std::string base = dir.data();
  return base + (base.back() == '/' ? "" : "/") + path;
}

std::string buildName() {
#if defined(__linux__)
  std::string os = "linux";
#else
  std::string os = "posix";
#endif
#if defined(__x86_64__)
  return os + " x86_64";
#elif defined(__aarch64__)
  return os + " aarch64";
#else
  return os;
#endif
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

void writeStdout(const std::string& text) { writeAll(STDOUT_FILENO, text); }

void writeStderr(const std::string& text) { writeAll(STDERR_FILENO, text); }

void initProcess() { ::signal(SIGPIPE, SIG_IGN); }

void catchInterruption() {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = onInterruption;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  ::sigaction(SIGINT, &sa, nullptr);
  ::sigaction(SIGTERM, &sa, nullptr);
}

void exitNow(int code) { std::_Exit(code); }

}  // namespace platform
