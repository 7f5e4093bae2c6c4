#include "base/file_sync.h"

#include "base/system_win32.h"

namespace platform {

// FlushFileBuffers needs a handle that may write; nothing is written.
Error syncFile(const std::string& path) {
  DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  HANDLE h = CreateFileW(systemPath(path).c_str(), GENERIC_WRITE, share, nullptr, OPEN_EXISTING,
                         FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (!isValid(h)) return osError("open", path, GetLastError());
  Error err;
  if (!FlushFileBuffers(h)) err = osError("sync", path, GetLastError());
  CloseHandle(h);
  return err;
}

}  // namespace platform
