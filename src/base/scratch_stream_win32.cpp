// The scratch stream: a file in the user's temporary folder, opened
// temporary and deleted on close ("TD"), since the C library's tmpfile()
// may make its file in the root of the drive, where a user cannot write.
// A library built for Windows writes its text there wide (fwprintf, which
// puts each character's two bytes on a binary stream): such text is read
// back as UTF-16.
#include <stdio.h>

#include <string>

#include "base/scratch_stream.h"
#include "base/system_win32.h"

namespace {

// Whether bytes are UTF-16LE text of ASCII characters and the like: a zero
// byte after every character's low byte somewhere, none where text in a
// byte encoding would have its characters.
bool looksWide(const std::string& bytes) {
  if (bytes.size() < 2 || bytes.size() % 2 != 0) return false;
  for (size_t i = 0; i < bytes.size(); i += 2) {
    if (bytes[i] == '\0' && bytes[i + 1] == '\0') return false;
  }
  return bytes[1] == '\0';
}

}  // namespace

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

std::string scratchText(std::FILE* stream) {
  std::string bytes;
  std::fflush(stream);
  std::rewind(stream);
  char buf[8192];
  size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof buf, stream)) > 0) bytes.append(buf, n);
  if (!looksWide(bytes)) return bytes;
  std::wstring wide(bytes.size() / 2, L'\0');
  for (size_t i = 0; i < wide.size(); i++) {
    wide[i] = static_cast<wchar_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                   (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
  }
  return narrow(wide.data(), wide.size());
}

}  // namespace platform
