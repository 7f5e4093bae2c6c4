// POSIX implementation of the platform layer.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "base/fatal.h"
#include "base/interruption.h"
#include "base/platform.h"

namespace platform {
namespace {

std::string osError(const char* op, const std::string& path, int code) {
  return std::string(op) + " " + path + ": " + std::strerror(code);
}

class posixInputFile : public inputFile {
 public:
  posixInputFile(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
  ~posixInputFile() override { Close(); }

  Error Close() override {
    if (fd_ < 0) return osError("close", name_, EBADF);
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return osError("close", name_, errno);
    return std::nullopt;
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
    r.status.size = st.st_size;
    r.status.isDir = S_ISDIR(st.st_mode);
    return r;
  }

 private:
  int fd_;
  std::string name_;
};

class posixOutputFile : public outputFile {
 public:
  posixOutputFile(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
  ~posixOutputFile() override { Close(); }

  Error Close() override {
    if (fd_ < 0) return osError("close", name_, EBADF);
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return osError("close", name_, errno);
    return std::nullopt;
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

std::unique_ptr<outputFile> create(const std::string& path, Error* err) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    *err = osError("open", path, errno);
    return nullptr;
  }
  *err = std::nullopt;
  return std::make_unique<posixOutputFile>(fd, path);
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
  r.status.size = st.st_size;
  r.status.isDir = S_ISDIR(st.st_mode);
  return r;
}

Error probeWritable(const std::string& path) {
  // An existing file is opened without O_TRUNC, so its content stays as is.
  int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd >= 0) {
    ::close(fd);
    return std::nullopt;
  }
  if (errno != ENOENT) return osError("open", path, errno);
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
