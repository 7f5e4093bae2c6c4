// Files by name on Windows, through the wide calls and the path rules of
// system_win32.h.
#include <algorithm>

#include "base/file_system.h"
#include "base/system_win32.h"
#include "base/windows_names.h"

namespace platform {
namespace {

// Pipes and character devices (CON, NUL, COM1) are refused, with the path
// and the refusal; files and directories are disk handles.
constexpr const char* kInputRefusal = " is not a regular file or block device";
constexpr const char* kOutputRefusal = " is not a regular file";

Error refuseKind(HANDLE h, const std::string& path, const char* refusal) {
  if (GetFileType(h) == FILE_TYPE_DISK) return std::nullopt;
  return path + refusal;
}

// A read handle that lets other programs read and write the file meanwhile.
// Directories open too, so that the caller can see what it was given.
HANDLE openForReading(const std::string& path) {
  return CreateFileW(
      systemPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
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

}  // namespace

std::unique_ptr<inputFile> openRead(const std::string& path, Error* err) {
  HANDLE h = openForReading(path);
  if (!isValid(h)) {
    *err = osError("open", path, GetLastError());
    return nullptr;
  }
  *err = std::nullopt;
  return fileInput(h, path);
}

std::unique_ptr<inputFile> openInput(const std::string& path, Error* err) {
  deviceKind kind = windowsNames::driveKind(path);
  if (kind != deviceKind::none) return openDrive(path, kind, err);
  HANDLE h = openForReading(path);
  *err = isValid(h) ? refuseKind(h, path, kInputRefusal) : osError("open", path, GetLastError());
  if (!*err) return fileInput(h, path);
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
  return fileOutput(h, path);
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
  *err = refuseKind(h, path, kOutputRefusal);
  if (!*err && !GetFileInformationByHandle(h, &info)) *err = osError("stat", path, GetLastError());
  if (!*err && check) *err = check(statusOf(info));
  if (!*err && !SetEndOfFile(h)) *err = osError("truncate", path, GetLastError());
  if (*err) {
    CloseHandle(h);
    return nullptr;
  }
  return fileOutput(h, path);
}

Error refuseSpecialFile(const std::string& path) {
  HANDLE h = openForStatus(path);
  if (!isValid(h)) return std::nullopt;
  Error err = refuseKind(h, path, kOutputRefusal);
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

Error probeWritable(const std::string& path, bool replaced) {
  // Probing a stream would create it on the file it belongs to.
  if (Error err = windowsNames::refuseStream(path)) return err;
  if (Error err = refuseSpecialFile(path)) return err;
  // OPEN_EXISTING never truncates: an existing file keeps its content.
  // Replacing it needs the right to delete it, which a program that holds
  // it open may deny.
  std::wstring name = systemPath(path);
  DWORD access = GENERIC_WRITE | (replaced ? DELETE : 0);
  HANDLE h = CreateFileW(name.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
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

Error replaceFile(const std::string& from, const std::string& to) {
  if (!MoveFileExW(systemPath(from).c_str(), systemPath(to).c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return osError("rename", from, GetLastError());
  }
  return std::nullopt;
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

}  // namespace platform
