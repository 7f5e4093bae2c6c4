// Standard input is the process's input handle, read with ReadFile: bytes
// as they are, never the C runtime's text mode. A pipe whose writer has
// gone (ERROR_BROKEN_PIPE) has ended.
#include "base/standard_input.h"
#include "base/system_win32.h"

namespace platform {

readResult readStandardInputOnce(std::span<uint8_t> buffer) {
  HANDLE h = GetStdHandle(STD_INPUT_HANDLE);
  if (!isValid(h)) return readResult{0, true, std::nullopt, false};
  DWORD want = buffer.size() > 0x40000000u ? 0x40000000u : static_cast<DWORD>(buffer.size());
  DWORD got = 0;
  if (ReadFile(h, buffer.data(), want, &got, nullptr)) return readResult{got, got == 0, std::nullopt, false};
  DWORD code = GetLastError();
  if (code == ERROR_BROKEN_PIPE || code == ERROR_HANDLE_EOF) return readResult{0, true, std::nullopt, false};
  return readResult{0, false, osError("read", kStandardInputName, code), false};
}

fileId standardInputId() {
  BY_HANDLE_FILE_INFORMATION info;
  HANDLE h = GetStdHandle(STD_INPUT_HANDLE);
  if (!isValid(h) || GetFileType(h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &info)) return {};
  return statusOf(info).id;
}

bool standardInputIsTerminal() {
  DWORD mode = 0;
  HANDLE h = GetStdHandle(STD_INPUT_HANDLE);
  return isValid(h) && GetConsoleMode(h, &mode);
}

}  // namespace platform
