// The scratch stream: a file in the user's temporary folder, opened
// temporary and deleted on close ("TD"), since the C library's tmpfile()
// may make its file in the root of the drive, where a user cannot write.
#include <stdio.h>

#include <string>

#include "base/scratch_stream.h"
#include "base/system_win32.h"

namespace platform {

scratchStream openScratchStream() {
  wchar_t folder[MAX_PATH + 1];
  DWORD n = GetTempPathW(MAX_PATH + 1, folder);
  if (n == 0 || n > MAX_PATH) return nullptr;
  wchar_t name[MAX_PATH + 1];
  if (GetTempFileNameW(folder, L"qrn", 0, name) == 0) return nullptr;
  std::FILE* f = _wfopen(name, L"w+bTD");
  if (!f) DeleteFileW(name);
  return scratchStream(f);
}

}  // namespace platform
