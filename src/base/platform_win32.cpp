// Windows implementation of the platform layer: Win32 handles throughout,
// so every byte is read and written as it is (no text-mode CR LF rewriting)
// and offsets are 64-bit. Texts are UTF-8 inside the program and UTF-16 at
// every system call (the wide "W" functions only: an ANSI function would
// map a name it cannot represent to a look-alike, "best fit"). Long paths
// are passed in their "\\?\" form.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <shellapi.h>
#include <winioctl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/fatal.h"
#include "base/interruption.h"
#include "base/drives.h"
#include "base/platform.h"
#include "base/windows_names.h"

namespace platform {
namespace {

// Below this length every path call works without the "\\?\" form (a
// directory name must leave room for an 8.3 file name: MAX_PATH - 12).
constexpr size_t kShortPathLimit = MAX_PATH - 12;

std::wstring widen(const std::string& text) {
  if (text.empty()) return std::wstring();
  int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
  return wide;
}

std::string narrow(const wchar_t* text, size_t size) {
  if (size == 0) return std::string();
  int n = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(size), nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(size), utf8.data(), n, nullptr, nullptr);
  return utf8;
}

std::wstring fullPath(const std::wstring& path) {
  DWORD n = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (n == 0) return path;
  std::wstring full(n, L'\0');
  n = GetFullPathNameW(path.c_str(), n, full.data(), nullptr);
  full.resize(n);
  return full;
}

// The name handed to the system for path: as typed while the full path is
// short, else the full path in its "\\?\" form. A typed "\\?\" or
// "\\.\" path is taken as it is.
std::wstring systemPath(const std::string& path) {
  std::wstring typed = widen(path);
  if (windowsNames::verbatimPrefixLength(path) > 0) return typed;
  std::wstring full = fullPath(typed);
  if (full.size() < kShortPathLimit) return typed;
  return windowsNames::longPathForm(full);
}

// The system's message for code, without the trailing line end.
std::string systemMessage(DWORD code) {
  wchar_t* text = nullptr;
  DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message = n > 0 && text != nullptr ? narrow(text, n) : std::string();
  if (text != nullptr) LocalFree(text);
  while (!message.empty() &&
         (message.back() == '\r' || message.back() == '\n' || message.back() == ' ')) {
    message.pop_back();
  }
  if (message.empty()) message = "error " + std::to_string(code);
  return message;
}

std::string osError(const char* op, const std::string& path, DWORD code) {
  return std::string(op) + " " + path + ": " + systemMessage(code);
}

bool isValid(HANDLE h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }

// Closes h once; later calls report an invalid handle, as a second close
// does on POSIX.
Error closeOnce(HANDLE& h, const std::string& name) {
  if (!isValid(h)) return osError("close", name, ERROR_INVALID_HANDLE);
  HANDLE old = h;
  h = INVALID_HANDLE_VALUE;
  if (!CloseHandle(old)) return osError("close", name, GetLastError());
  return std::nullopt;
}

fileStatus statusOf(const BY_HANDLE_FILE_INFORMATION& info) {
  fileStatus s;
  s.size =
      static_cast<int64_t>((static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
  s.isDir = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  s.id = fileId{info.dwVolumeSerialNumber,
                (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow, true};
  return s;
}

// Pipes and character devices (CON, NUL, COM1) are refused; files and
// directories are disk handles.
Error refuseKind(HANDLE h, const std::string& path) {
  if (GetFileType(h) == FILE_TYPE_DISK) return std::nullopt;
  return path + " is not a regular file";
}

// A read handle that lets other programs read and write the file meanwhile.
// Directories open too, so that the caller can see what it was given.
HANDLE openForReading(const std::string& path) {
  return CreateFileW(
      systemPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
}

class win32InputFile : public inputFile {
 public:
  win32InputFile(HANDLE h, std::string name) : h_(h), name_(std::move(name)) {}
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
      } else {
        end = got == 0;
        r.n += got;
      }
    }
    r.eof = end && r.n == 0;  // bytes first: the next read reports the end
    return r;
  }

  // ReadFile with an offset in OVERLAPPED on a handle opened for
  // synchronous reads: each call reads at its own offset.
  readResult ReadAt(int64_t offset, std::span<uint8_t> buffer) override {
    readResult r;
    while (static_cast<size_t>(r.n) < buffer.size()) {
      size_t left = buffer.size() - static_cast<size_t>(r.n);
      DWORD want = left > 0x40000000u ? 0x40000000u : static_cast<DWORD>(left);
      OVERLAPPED at = {};
      uint64_t pos = static_cast<uint64_t>(offset + r.n);
      at.Offset = static_cast<DWORD>(pos);
      at.OffsetHigh = static_cast<DWORD>(pos >> 32);
      DWORD got = 0;
      if (!ReadFile(h_, buffer.data() + r.n, want, &got, &at)) {
        DWORD code = GetLastError();
        if (code == ERROR_HANDLE_EOF) {
          r.eof = true;
        } else {
          r.err = osError("read", name_, code);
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
  HANDLE h_;
  std::string name_;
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

// A console shows UTF-16 text; redirected output gets the UTF-8 bytes.
void writeAll(DWORD which, const std::string& text) {
  HANDLE h = GetStdHandle(which);
  if (!isValid(h)) return;
  DWORD mode = 0;
  if (GetConsoleMode(h, &mode)) {
    std::wstring wide = widen(text);
    DWORD n = 0;
    WriteConsoleW(h, wide.data(), static_cast<DWORD>(wide.size()), &n, nullptr);
    return;
  }
  size_t done = 0;
  while (done < text.size()) {
    DWORD n = 0;
    DWORD part = static_cast<DWORD>(std::min<size_t>(text.size() - done, 0x10000));
    if (!WriteFile(h, text.data() + done, part, &n, nullptr) || n == 0) return;
    done += n;
  }
}

// A handle that only asks about the file (no read or write access), so
// that it opens whatever other programs are doing with the file.
HANDLE openForStatus(const std::string& path) {
  return CreateFileW(systemPath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// Identity of the file behind path: volume serial number and file index.
bool fileIdentity(const std::string& path, BY_HANDLE_FILE_INFORMATION* info) {
  HANDLE h = openForStatus(path);
  if (!isValid(h)) return false;
  bool ok = GetFileInformationByHandle(h, info) != 0;
  CloseHandle(h);
  return ok;
}

// Drives and volumes ("\\.\PhysicalDrive0", "\\.\E:"): opened for reading
// only, shared with the system that keeps using them, never locked. The
// device refuses reads that are not whole sectors: drives.h aligns them.
class win32SectorDevice : public sectorDevice {
 public:
  win32SectorDevice(HANDLE h, std::string name) : h_(h), name_(std::move(name)) {}
  ~win32SectorDevice() override {
    if (isValid(h_)) CloseHandle(h_);
  }

  Error Close() override { return closeOnce(h_, name_); }

  Error Length(int64_t* bytes) override {
    GET_LENGTH_INFORMATION info{};
    DWORD n = 0;
    if (!DeviceIoControl(h_, IOCTL_DISK_GET_LENGTH_INFO, nullptr, 0, &info, sizeof info, &n, nullptr)) {
      return systemMessage(GetLastError());
    }
    *bytes = info.Length.QuadPart;
    return std::nullopt;
  }

  Error SectorSize(int64_t* bytes) override {
    DISK_GEOMETRY geometry{};
    DWORD n = 0;
    if (!DeviceIoControl(h_, IOCTL_DISK_GET_DRIVE_GEOMETRY, nullptr, 0, &geometry, sizeof geometry, &n,
                         nullptr)) {
      return systemMessage(GetLastError());
    }
    *bytes = geometry.BytesPerSector;
    return std::nullopt;
  }

  // The offset goes with the read, so no file position is shared.
  readResult ReadAt(int64_t offset, std::span<uint8_t> buffer) override {
    readResult r;
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(static_cast<uint64_t>(offset));
    at.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(offset) >> 32);
    DWORD want = buffer.size() > 0x40000000u ? 0x40000000u : static_cast<DWORD>(buffer.size());
    DWORD got = 0;
    if (!ReadFile(h_, buffer.data(), want, &got, &at)) {
      DWORD code = GetLastError();
      r.eof = code == ERROR_HANDLE_EOF;
      if (!r.eof) r.err = osError("read", name_, code);
    } else {
      r.n = got;
      r.eof = got == 0;
    }
    return r;
  }

 private:
  HANDLE h_;
  std::string name_;
};

// A volume's last sectors lie outside its file system; this lets the
// handle read them too. Nothing on the volume changes.
void allowWholeVolume(HANDLE h) {
  DWORD n = 0;
  DeviceIoControl(h, FSCTL_ALLOW_EXTENDED_DASD_IO, nullptr, 0, nullptr, 0, &n, nullptr);
}

std::unique_ptr<inputFile> openDrive(const std::string& path, deviceKind kind, Error* err) {
  HANDLE h = CreateFileW(widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (!isValid(h)) {
    DWORD code = GetLastError();
    *err = driveOpenError(path, systemMessage(code), code == ERROR_ACCESS_DENIED);
    return nullptr;
  }
  if (kind == deviceKind::volume) allowWholeVolume(h);
  auto device = std::make_unique<win32SectorDevice>(h, path);
  deviceInfo info;
  *err = describeDrive(*device, kind, path, &info);
  if (*err) return nullptr;
  return sectorAlignedInput(std::move(device), path, info);
}

// Pipes and character devices (NUL, CON, COM1) are not read as images.
Error refuseInputKind(HANDLE h, const std::string& path) {
  if (GetFileType(h) == FILE_TYPE_DISK) return std::nullopt;
  return path + " is not a regular file or block device";
}

}  // namespace

std::unique_ptr<inputFile> openRead(const std::string& path, Error* err) {
  HANDLE h = openForReading(path);
  if (!isValid(h)) {
    *err = osError("open", path, GetLastError());
    return nullptr;
  }
  *err = std::nullopt;
  return std::make_unique<win32InputFile>(h, path);
}

std::unique_ptr<inputFile> openInput(const std::string& path, Error* err) {
  deviceKind kind = windowsNames::driveKind(path);
  if (kind != deviceKind::none) return openDrive(path, kind, err);
  HANDLE h = openForReading(path);
  *err = isValid(h) ? refuseInputKind(h, path) : osError("open", path, GetLastError());
  if (!*err) return std::make_unique<win32InputFile>(h, path);
  if (isValid(h)) CloseHandle(h);
  return nullptr;
}

std::unique_ptr<outputFile> create(const std::string& path, Error* err) {
  HANDLE h = CreateFileW(systemPath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (!isValid(h)) {
    *err = osError("open", path, GetLastError());
    return nullptr;
  }
  *err = std::nullopt;
  return std::make_unique<win32OutputFile>(h, path);
}

// OPEN_ALWAYS keeps an existing file's content until the check has passed.
std::unique_ptr<outputFile> createChecked(const std::string& path, const fileCheck& check,
                                          Error* err) {
  HANDLE h = CreateFileW(systemPath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (!isValid(h)) {
    *err = osError("open", path, GetLastError());
    return nullptr;
  }
  BY_HANDLE_FILE_INFORMATION info;
  *err = refuseKind(h, path);
  if (!*err && !GetFileInformationByHandle(h, &info)) *err = osError("stat", path, GetLastError());
  if (!*err && check) *err = check(statusOf(info));
  if (!*err && !SetEndOfFile(h)) *err = osError("truncate", path, GetLastError());
  if (*err) {
    CloseHandle(h);
    return nullptr;
  }
  return std::make_unique<win32OutputFile>(h, path);
}

Error refuseSpecialFile(const std::string& path) {
  HANDLE h = openForStatus(path);
  if (!isValid(h)) return std::nullopt;
  Error err = refuseKind(h, path);
  CloseHandle(h);
  return err;
}

statResult statPath(const std::string& path) {
  statResult r;
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(systemPath(path).c_str(), GetFileExInfoStandard, &data)) {
    r.err = osError("stat", path, GetLastError());
    return r;
  }
  r.status.size =
      static_cast<int64_t>((static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
  r.status.isDir = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  // The identity, as an opened file has it; unknown if the file does not open.
  BY_HANDLE_FILE_INFORMATION info;
  if (fileIdentity(path, &info)) r.status.id = statusOf(info).id;
  return r;
}

Error probeWritable(const std::string& path) {
  if (Error err = refuseSpecialFile(path)) return err;
  // OPEN_EXISTING never truncates: an existing file keeps its content.
  std::wstring name = systemPath(path);
  HANDLE h = CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (isValid(h)) {
    CloseHandle(h);
    return std::nullopt;
  }
  DWORD code = GetLastError();
  if (code != ERROR_FILE_NOT_FOUND) return osError("open", path, code);
  h = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                  nullptr);
  if (!isValid(h)) return osError("open", path, GetLastError());
  CloseHandle(h);
  if (!DeleteFileW(name.c_str())) return osError("remove", path, GetLastError());
  return std::nullopt;
}

bool sameFile(const std::string& a, const std::string& b) {
  BY_HANDLE_FILE_INFORMATION ia, ib;
  if (!fileIdentity(a, &ia) || !fileIdentity(b, &ib)) return false;
  return ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber &&
         ia.nFileIndexHigh == ib.nFileIndexHigh && ia.nFileIndexLow == ib.nFileIndexLow;
}

bool backslashSeparates() { return true; }

// The command line as Windows keeps it, in UTF-16; the CRT's argv would be
// in the ANSI code page. The texts live until the process ends.
void utf8Args(int& argc, char**& argv) {
  static std::vector<std::string> texts;
  static std::vector<char*> pointers;
  int n = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &n);
  if (wide == nullptr) return;
  for (int i = 0; i < n; ++i) texts.push_back(narrow(wide[i], wcslen(wide[i])));
  LocalFree(wide);
  for (std::string& t : texts) pointers.push_back(t.data());
  pointers.push_back(nullptr);
  argc = n;
  argv = pointers.data();
}

std::string withoutDrive(const std::string& element) { return windowsNames::withoutDrive(element); }

size_t verbatimPrefixLength(const std::string& path) {
  return windowsNames::verbatimPrefixLength(path);
}

std::string reservedDeviceName(const std::string& baseName) {
  return windowsNames::reservedDeviceName(baseName);
}

// The visible window, not the whole screen buffer: a line of this width is
// seen whole and never wraps.
int consoleWidth() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  HANDLE h = GetStdHandle(STD_OUTPUT_HANDLE);
  if (!isValid(h) || !GetConsoleScreenBufferInfo(h, &info)) return 0;
  int width = info.srWindow.Right - info.srWindow.Left + 1;
  return width > 0 ? width : info.dwSize.X;
}

// A console line is read as UTF-16 and handed on in UTF-8.
static std::optional<std::string> readConsoleLine(HANDLE h) {
  std::wstring line;
  for (;;) {
    wchar_t c;
    DWORD n = 0;
    if (!ReadConsoleW(h, &c, 1, &n, nullptr) || n == 0) {
      if (line.empty()) return std::nullopt;
      break;
    }
    if (c == L'\n') break;
    line.push_back(c);
  }
  return narrow(line.data(), line.size());
}

std::optional<std::string> readStdinLine() {
  HANDLE h = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  if (isValid(h) && GetConsoleMode(h, &mode)) return readConsoleLine(h);
  std::string line;
  for (;;) {
    char c;
    DWORD n = 0;
    if (!isValid(h) || !ReadFile(h, &c, 1, &n, nullptr) || n == 0) {
      if (line.empty()) return std::nullopt;
      return line;
    }
    if (c == '\n') return line;
    line.push_back(c);
  }
}

// The case log's pieces.
std::string hostName() {
  DWORD n = 0;
  GetComputerNameExW(ComputerNameDnsHostname, nullptr, &n);
  std::wstring name(n, L'\0');
  if (n == 0 || !GetComputerNameExW(ComputerNameDnsHostname, name.data(), &n)) return std::string();
  return narrow(name.data(), n);
}

std::string absolutePath(const std::string& path) {
  std::wstring full = fullPath(widen(path));
  return full.empty() ? path : narrow(full.data(), full.size());
}

std::string buildName() {
#if defined(__x86_64__) || defined(_M_X64)
  return "windows x86_64";
#else
  return "windows";
#endif
}

Error appendDurably(const std::string& path, const std::string& text) {
  HANDLE h = CreateFileW(systemPath(path).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (!isValid(h)) return osError("open", path, GetLastError());
  Error err;
  size_t done = 0;
  while (!err && done < text.size()) {
    DWORD n = 0;
    DWORD part = static_cast<DWORD>(std::min<size_t>(text.size() - done, 0x10000));
    if (!WriteFile(h, text.data() + done, part, &n, nullptr) || n == 0) {
      err = osError("write", path, GetLastError());
    }
    done += n;
  }
  if (!err && !FlushFileBuffers(h)) err = osError("sync", path, GetLastError());
  if (!CloseHandle(h) && !err) err = osError("close", path, GetLastError());
  return err;
}

void writeStdout(const std::string& text) { writeAll(STD_OUTPUT_HANDLE, text); }

void writeStderr(const std::string& text) { writeAll(STD_ERROR_HANDLE, text); }

// No SIGPIPE here: a write to a closed pipe fails and is ignored. A drive
// without a medium reports an error instead of a blocking dialog box.
void initProcess() { SetErrorMode(SEM_FAILCRITICALERRORS); }

Error replaceFile(const std::string& from, const std::string& to) {
  if (!MoveFileExW(systemPath(from).c_str(), systemPath(to).c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return osError("rename", from, GetLastError());
  }
  return std::nullopt;
}

namespace {

// Runs on a thread of its own; a second event ends the process, the first
// one may be stuck in a read.
BOOL WINAPI onConsoleEvent(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
  if (requestInterruption() > 1) ExitProcess(kFatalExitCode);
  return TRUE;
}

}  // namespace

void catchInterruption() { SetConsoleCtrlHandler(onConsoleEvent, TRUE); }

void exitNow(int code) { ExitProcess(static_cast<UINT>(code)); }

}  // namespace platform
