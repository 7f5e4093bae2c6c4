// Windows side of the files a run writes. Names are compared as the file
// system compares them: the folder by its identity (which holds through 8.3
// names, letter case and junctions), the final element as the full-path
// rules leave it (trailing dots and spaces dropped) in upper case.
#include "base/output_files.h"
#include "base/system_win32.h"
#include "base/windows_names.h"

namespace platform {
namespace {

constexpr int kCreateAttempts = 8;
// The lock that marks a file as held: one byte far past any data, so that
// it never blocks a read or write of the file's content.
constexpr DWORD kLockOffsetHigh = 0x7fffffff;

bool isSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// The full path split at its last separator: the folder keeps its root
// ("Q:\", "\\server\share\"), so ".." never drops it.
void splitFull(const std::wstring& full, std::wstring* folder, std::wstring* element) {
  size_t at = full.size();
  while (at > 0 && !isSeparator(full[at - 1])) --at;
  *folder = full.substr(0, at);
  *element = full.substr(at);
}

std::string upperElement(const std::wstring& element) {
  std::wstring upper = element;
  if (!upper.empty()) CharUpperBuffW(upper.data(), static_cast<DWORD>(upper.size()));
  return narrow(upper.data(), upper.size());
}

// A handle for asking about a file or folder only; links followed.
bool identityOf(const std::wstring& path, fileId* id) {
  HANDLE h = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (!isValid(h)) return false;
  BY_HANDLE_FILE_INFORMATION info;
  bool ok = GetFileInformationByHandle(h, &info) != 0;
  CloseHandle(h);
  if (ok) *id = statusOf(info).id;
  return ok;
}

std::string heldByAnother(const std::string& path) {
  return path + " is being written by another run, refusing to take it over";
}

bool lockHeld(HANDLE h) {
  OVERLAPPED at{};
  at.OffsetHigh = kLockOffsetHigh;
  return LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) != 0;
}

class win32HeldFile : public heldFile {
 public:
  win32HeldFile(HANDLE h, std::string name, fileId id) : h_(h), name_(std::move(name)), id_(id) {}
  ~win32HeldFile() override { closeOnce(h_, name_); }
  const std::string& Name() const override { return name_; }
  fileId Id() const override { return id_; }
  std::unique_ptr<outputFile> Writer(Error* err) override {
    HANDLE copy = INVALID_HANDLE_VALUE;
    HANDLE self = GetCurrentProcess();
    if (!DuplicateHandle(self, h_, self, &copy, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
      *err = osError("open", name_, GetLastError());
      return nullptr;
    }
    *err = std::nullopt;
    return fileOutput(copy, name_);
  }

 private:
  HANDLE h_;
  std::string name_;
  fileId id_;
};

enum class taken { held, retry, failed };

// Writers share reading and deleting only: another run cannot open the
// file to write it, and the rename that publishes it still works. The
// file is held without the right to delete it, so that readers that do
// not share deleting (reading a result back) can still open it.
HANDLE openHeld(const std::string& path, DWORD disposition, DWORD access) {
  return CreateFileW(systemPath(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, disposition,
                     FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

taken lockCreated(HANDLE h, const std::string& path, std::unique_ptr<heldFile>* held, Error* err) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!lockHeld(h) || !GetFileInformationByHandle(h, &info)) {
    CloseHandle(h);
    return taken::retry;
  }
  (void)err;
  *held = std::make_unique<win32HeldFile>(h, path, statusOf(info).id);
  return taken::held;
}

// A link, or a file no live run holds, is removed; a held one refused.
taken removeStale(const std::string& path, Error* err) {
  HANDLE h = openHeld(path, OPEN_EXISTING, GENERIC_WRITE | DELETE);
  if (!isValid(h)) {
    DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND) return taken::retry;
    *err = code == ERROR_SHARING_VIOLATION ? heldByAnother(path) : osError("open", path, code);
    return taken::failed;
  }
  taken result = taken::retry;
  if (!lockHeld(h)) {
    *err = heldByAnother(path);
    result = taken::failed;
  } else {
    FILE_DISPOSITION_INFO gone{TRUE};
    if (!SetFileInformationByHandle(h, FileDispositionInfo, &gone, sizeof gone)) {
      *err = osError("remove", path, GetLastError());
      result = taken::failed;
    }
  }
  CloseHandle(h);
  return result;
}

// A file taken over is the regular file itself, not a link, and no live
// run holds it.
Error holdExisting(HANDLE h, const std::string& path, fileId* id) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(h, &info)) return osError("stat", path, GetLastError());
  if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return path + " is a symbolic link, refusing to follow it";
  if (GetFileType(h) != FILE_TYPE_DISK || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return path + " is not a regular file";
  }
  if (!lockHeld(h)) return heldByAnother(path);
  *id = statusOf(info).id;
  return std::nullopt;
}

// The reader shares the handle's position with the writer: the writer
// starts with a Truncate, which sets it.
std::unique_ptr<inputFile> readerOf(HANDLE h, const std::string& path, Error* err) {
  HANDLE copy = INVALID_HANDLE_VALUE;
  HANDLE self = GetCurrentProcess();
  if (!DuplicateHandle(self, h, self, &copy, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
    *err = osError("open", path, GetLastError());
    return nullptr;
  }
  return fileInput(copy, path);
}

class win32AppendedFile : public appendedFile {
 public:
  win32AppendedFile(HANDLE h, std::string name) : h_(h), name_(std::move(name)) {}
  ~win32AppendedFile() override { closeOnce(h_, name_); }

  Error Append(const std::string& text) override {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(h_, &size)) return osError("stat", name_, GetLastError());
    start_ = end_ = size.QuadPart;
    Error err = writeAll(text);
    if (!err && !FlushFileBuffers(h_)) err = osError("sync", name_, GetLastError());
    if (err) return cutBack(*err);
    end_ = start_ + static_cast<int64_t>(text.size());
    return std::nullopt;
  }

  Error Withdraw() override {
    LARGE_INTEGER size;
    if (end_ == start_) return std::nullopt;
    if (!GetFileSizeEx(h_, &size)) return osError("stat", name_, GetLastError());
    if (size.QuadPart != end_) return std::nullopt;
    Error err = cutTo(start_);
    if (!err) end_ = start_;
    return err;
  }

 private:
  // Written at the end the lock has fixed: a handle that may also cut the
  // file back writes where it is told, not at the end by itself. A write
  // of nothing is a failure too: the loop would never end.
  Error writeAll(const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
      DWORD n = 0;
      DWORD part = static_cast<DWORD>(std::min<size_t>(text.size() - done, 0x10000));
      OVERLAPPED at{};
      uint64_t offset = static_cast<uint64_t>(start_) + done;
      at.Offset = static_cast<DWORD>(offset);
      at.OffsetHigh = static_cast<DWORD>(offset >> 32);
      if (!WriteFile(h_, text.data() + done, part, &n, &at)) return osError("write", name_, GetLastError());
      if (n == 0) return osError("write", name_, ERROR_WRITE_FAULT);
      done += n;
    }
    return std::nullopt;
  }

  Error cutTo(int64_t size) {
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = size;
    if (!SetFileInformationByHandle(h_, FileEndOfFileInfo, &end, sizeof end)) {
      return osError("truncate", name_, GetLastError());
    }
    return std::nullopt;
  }

  std::string cutBack(std::string err) {
    if (Error cut = cutTo(start_)) err += "; " + *cut;
    return err;
  }

  HANDLE h_;
  std::string name_;
  int64_t start_ = 0;
  int64_t end_ = 0;
};

// Other runs may append meanwhile: they wait for the lock, not for the
// share mode, so two runs that end together append one after the other.
Error lockForAppend(HANDLE h, const std::string& path) {
  OVERLAPPED at{};
  at.OffsetHigh = kLockOffsetHigh;
  if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at)) return osError("lock", path, GetLastError());
  return std::nullopt;
}

}  // namespace

Error keyOfName(const std::string& path, nameKey* key) {
  if (Error err = windowsNames::refuseStream(path)) return err;
  std::wstring folder, element;
  splitFull(fullPath(widen(path)), &folder, &element);
  if (!identityOf(folder, &key->folder)) return osError("stat", narrow(folder.data(), folder.size()), GetLastError());
  key->element = upperElement(element);
  key->file = fileId{};
  identityOf(systemPath(path), &key->file);
  return std::nullopt;
}

std::unique_ptr<heldFile> createHeld(const std::string& path, Error* err) {
  *err = std::nullopt;
  if ((*err = windowsNames::refuseStream(path))) return nullptr;
  std::unique_ptr<heldFile> held;
  for (int attempt = 0; attempt < kCreateAttempts; attempt++) {
    atNameSeam("create", path);
    HANDLE h = openHeld(path, CREATE_NEW, GENERIC_WRITE);
    taken step;
    DWORD code = isValid(h) ? ERROR_SUCCESS : GetLastError();
    if (isValid(h)) {
      step = lockCreated(h, path, &held, err);
    } else if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) {
      step = removeStale(path, err);
    } else {
      *err = osError("open", path, code);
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
  if ((*err = windowsNames::refuseStream(path))) return nullptr;
  HANDLE h = openHeld(path, OPEN_EXISTING, GENERIC_READ | GENERIC_WRITE);
  if (!isValid(h)) {
    DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND) return nullptr;
    *err = code == ERROR_SHARING_VIOLATION ? heldByAnother(path) : osError("open", path, code);
    return nullptr;
  }
  fileId id;
  *err = holdExisting(h, path, &id);
  if (!*err) *content = readerOf(h, path, err);
  if (*err) {
    CloseHandle(h);
    return nullptr;
  }
  return std::make_unique<win32HeldFile>(h, path, id);
}

Error removeName(const std::string& path) {
  if (!DeleteFileW(systemPath(path).c_str())) return osError("remove", path, GetLastError());
  return std::nullopt;
}

bool nameExists(const std::string& path) {
  return GetFileAttributesW(systemPath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

Error linkName(const std::string& existing, const std::string& name) {
  if (!CreateHardLinkW(systemPath(name).c_str(), systemPath(existing).c_str(), nullptr)) {
    return osError("link", name, GetLastError());
  }
  return std::nullopt;
}

Error moveName(const std::string& from, const std::string& to) {
  atNameSeam("publish", to);
  if (!MoveFileExW(systemPath(from).c_str(), systemPath(to).c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return osError("rename", from, GetLastError());
  }
  return std::nullopt;
}

std::unique_ptr<appendedFile> openAppended(const std::string& path, const openedCheck& check, Error* err) {
  atNameSeam("append", path);
  if ((*err = windowsNames::refuseStream(path))) return nullptr;
  HANDLE h = CreateFileW(systemPath(path).c_str(), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | FILE_WRITE_DATA,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (!isValid(h)) {
    DWORD code = GetLastError();
    *err = osError("open", path, code);
    fileId id;
    if (code == ERROR_SHARING_VIOLATION && check && identityOf(systemPath(path), &id)) {
      if (Error clash = check(id)) *err = clash;
    }
    return nullptr;
  }
  BY_HANDLE_FILE_INFORMATION info;
  *err = GetFileInformationByHandle(h, &info) ? std::nullopt : Error(osError("stat", path, GetLastError()));
  if (!*err && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    *err = path + " is a symbolic link, refusing to follow it";
  }
  if (!*err && GetFileType(h) != FILE_TYPE_DISK) *err = path + " is not a regular file";
  if (!*err && check) *err = check(statusOf(info).id);
  if (!*err) *err = lockForAppend(h, path);
  if (*err) {
    CloseHandle(h);
    return nullptr;
  }
  return std::make_unique<win32AppendedFile>(h, path);
}

}  // namespace platform
