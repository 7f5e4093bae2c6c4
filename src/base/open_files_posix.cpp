// Files open on a POSIX descriptor: read, read at an offset, seek, status;
// write, sync, truncate.
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/read_hook.h"
#include "base/system_posix.h"

namespace platform {
namespace {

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
        r.unreadable = mediaError(errno);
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

  // pread takes no turns and leaves the file position alone: every reader
  // shares the one descriptor.
  readResult ReadAt(int64_t offset, std::span<uint8_t> buffer) override {
    positionedReadStarts(static_cast<uintptr_t>(fd_));
    readResult r;
    while (static_cast<size_t>(r.n) < buffer.size()) {
      ssize_t n = ::pread(fd_, buffer.data() + r.n, buffer.size() - r.n,
                          static_cast<off_t>(offset + r.n));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        r.unreadable = mediaError(errno);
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

  // A block device opened by openRead: its size comes from the device.
  statResult Stat() override {
    statResult r;
    struct stat st;
    if (::fstat(fd_, &st) != 0) {
      r.err = osError("stat", name_, errno);
      return r;
    }
    r.status = statusOf(st);
    if (!S_ISBLK(st.st_mode)) return r;
    if (Error reason = blockDeviceLength(fd_, &r.status.size)) r.err = "size of " + name_ + ": " + *reason;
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
    return closeOnce(fd_, name_);
  }

  const std::string& Name() const override { return name_; }

  writeResult Write(std::span<const uint8_t> bytes) override {
    return writeAll(bytes, [this](const uint8_t* data, size_t n, int64_t) { return ::write(fd_, data, n); });
  }

  writeResult WriteAt(int64_t offset, std::span<const uint8_t> bytes) override {
    return writeAll(bytes, [this, offset](const uint8_t* data, size_t n, int64_t done) {
      return ::pwrite(fd_, data, n, static_cast<off_t>(offset + done));
    });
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
  // Writes every byte through write(data, n, bytes done so far), going on
  // after a short write or an interruption.
  template <typename WriteFn>
  writeResult writeAll(std::span<const uint8_t> bytes, WriteFn write) {
    writeResult r;
    while (static_cast<size_t>(r.n) < bytes.size()) {
      ssize_t n = write(bytes.data() + r.n, bytes.size() - r.n, r.n);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        r.err = osError("write", name_, errno);
        return r;
      }
      r.n += n;
    }
    return r;
  }

  int fd_;
  std::string name_;
};

}  // namespace

std::unique_ptr<inputFile> fileInput(int fd, const std::string& path) {
  return std::make_unique<posixInputFile>(fd, path);
}

std::unique_ptr<outputFile> fileOutput(int fd, const std::string& path) {
  return std::make_unique<posixOutputFile>(fd, path);
}

}  // namespace platform
