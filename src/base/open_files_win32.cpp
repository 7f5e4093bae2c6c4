// Files open on a Windows handle: read, read at an offset, seek, status;
// write, sync, truncate.
#include "base/read_handles_win32.h"
#include "base/read_hook.h"
#include "base/system_win32.h"

namespace platform {
namespace {

// One ReadFile or WriteFile call moves at most 1 GiB.
DWORD callBytes(size_t left) { return left > 0x40000000u ? 0x40000000u : static_cast<DWORD>(left); }

// A synchronous call's position, in the OVERLAPPED it is given.
OVERLAPPED overlappedAt(int64_t offset) {
  OVERLAPPED at = {};
  uint64_t pos = static_cast<uint64_t>(offset);
  at.Offset = static_cast<DWORD>(pos);
  at.OffsetHigh = static_cast<DWORD>(pos >> 32);
  return at;
}

class win32InputFile : public inputFile {
 public:
  win32InputFile(HANDLE h, std::string name)
      : h_(h), name_(std::move(name)), reads_(h, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, FILE_FLAG_SEQUENTIAL_SCAN) {}
  ~win32InputFile() override {
    if (isValid(h_)) CloseHandle(h_);
  }

  Error Close() override { return closeOnce(h_, name_); }

  const std::string& Name() const override { return name_; }

  // A read may come up short (a pipe, a network share): reading goes on
  // until the buffer is full, the end, or an error. The end is reported by
  // a read that delivers nothing.
  readResult Read(std::span<uint8_t> buffer) override {
    readResult r;
    bool end = false;
    while (static_cast<size_t>(r.n) < buffer.size() && !end && !r.err) {
      size_t left = buffer.size() - static_cast<size_t>(r.n);
      DWORD want = left > 0x40000000u ? 0x40000000u : static_cast<DWORD>(left);
      DWORD got = 0;
      if (!ReadFile(h_, buffer.data() + r.n, want, &got, nullptr)) {
        DWORD code = GetLastError();
        end = code == ERROR_HANDLE_EOF || code == ERROR_BROKEN_PIPE;
        if (!end) r.err = osError("read", name_, code);
        r.unreadable = !end && mediaError(code);
      } else {
        end = got == 0;
        r.n += got;
      }
    }
    r.eof = end && r.n == 0;  // bytes first: the next read reports the end
    return r;
  }

  // ReadFile with an offset in OVERLAPPED, through a handle of this
  // reader's own (read_handles_win32.h): readers at the same time are not
  // made to take turns, and Read's position stays where it was.
  readResult ReadAt(int64_t offset, std::span<uint8_t> buffer) override {
    HANDLE h = reads_.take();
    positionedReadStarts(reinterpret_cast<uintptr_t>(h));
    readResult r = readAt(h, offset, buffer);
    reads_.give(h);
    return r;
  }

  seekResult Seek(int64_t offset, seekFrom whence) override {
    seekResult r;
    DWORD method = whence == seekFrom::start ? FILE_BEGIN : whence == seekFrom::current ? FILE_CURRENT : FILE_END;
    LARGE_INTEGER distance, pos;
    distance.QuadPart = offset;
    if (!SetFilePointerEx(h_, distance, &pos, method)) {
      r.err = osError("seek", name_, GetLastError());
    } else {
      r.offset = pos.QuadPart;
    }
    return r;
  }

  statResult Stat() override {
    statResult r;
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(h_, &info)) {
      r.err = osError("stat", name_, GetLastError());
    } else {
      r.status = statusOf(info);
    }
    return r;
  }

 private:
  readResult readAt(HANDLE h, int64_t offset, std::span<uint8_t> buffer) {
    readResult r;
    while (static_cast<size_t>(r.n) < buffer.size()) {
      DWORD want = callBytes(buffer.size() - static_cast<size_t>(r.n));
      OVERLAPPED at = overlappedAt(offset + r.n);
      DWORD got = 0;
      if (!ReadFile(h, buffer.data() + r.n, want, &got, &at)) {
        DWORD code = GetLastError();
        if (code == ERROR_HANDLE_EOF) {
          r.eof = true;
        } else {
          r.err = osError("read", name_, code);
          r.unreadable = mediaError(code);
        }
        break;
      }
      if (got == 0) {
        r.eof = true;
        break;
      }
      r.n += got;
    }
    return r;
  }

  HANDLE h_;
  std::string name_;
  readHandles reads_;
};

class win32OutputFile : public outputFile {
 public:
  win32OutputFile(HANDLE h, std::string name) : h_(h), name_(std::move(name)) {}
  ~win32OutputFile() override {
    if (isValid(h_)) CloseHandle(h_);
  }

  Error Close() override { return closeOnce(h_, name_); }

  const std::string& Name() const override { return name_; }

  writeResult Write(std::span<const uint8_t> bytes) override {
    writeResult r;
    while (static_cast<size_t>(r.n) < bytes.size()) {
      size_t left = bytes.size() - static_cast<size_t>(r.n);
      DWORD part = left > 0x40000000u ? 0x40000000u : static_cast<DWORD>(left);
      DWORD done = 0;
      if (!WriteFile(h_, bytes.data() + r.n, part, &done, nullptr)) {
        r.err = osError("write", name_, GetLastError());
        return r;
      }
      if (done == 0) {  // a write of nothing would repeat for ever
        r.err = osError("write", name_, ERROR_WRITE_FAULT);
        return r;
      }
      r.n += done;
    }
    return r;
  }

  // WriteFile with the offset in OVERLAPPED: on this synchronous handle
  // the call waits for its bytes, and calls on several threads each go to
  // their own offset.
  writeResult WriteAt(int64_t offset, std::span<const uint8_t> bytes) override {
    writeResult r;
    while (static_cast<size_t>(r.n) < bytes.size()) {
      DWORD part = callBytes(bytes.size() - static_cast<size_t>(r.n));
      OVERLAPPED at = overlappedAt(offset + r.n);
      DWORD done = 0;
      if (!WriteFile(h_, bytes.data() + r.n, part, &done, &at)) {
        r.err = osError("write", name_, GetLastError());
        return r;
      }
      if (done == 0) {
        r.err = osError("write", name_, ERROR_WRITE_FAULT);
        return r;
      }
      r.n += done;
    }
    return r;
  }

  Error Sync() override {
    if (!FlushFileBuffers(h_)) return osError("sync", name_, GetLastError());
    return std::nullopt;
  }

  Error Truncate(int64_t size) override {
    LARGE_INTEGER pos;
    pos.QuadPart = size;
    if (!SetFilePointerEx(h_, pos, nullptr, FILE_BEGIN) || !SetEndOfFile(h_)) {
      return osError("truncate", name_, GetLastError());
    }
    return std::nullopt;
  }

 private:
  HANDLE h_;
  std::string name_;
};

}  // namespace

std::unique_ptr<inputFile> fileInput(HANDLE h, const std::string& path) {
  return std::make_unique<win32InputFile>(h, path);
}

std::unique_ptr<outputFile> fileOutput(HANDLE h, const std::string& path) {
  return std::make_unique<win32OutputFile>(h, path);
}

}  // namespace platform
