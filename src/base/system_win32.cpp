/*
 * Carries names, errors and file facts between the program's UTF-8 texts and the wide Win32 calls.
 * A path goes through systemPath, which widens it, measures its full form and picks the spelling
 * to hand over. An error code goes the other way: systemMessage fetches and narrows the system's
 * text, and osError puts the operation and path before it. Nothing is kept between calls.
 */
#include "base/system_win32.h"

#include "base/windows_names.h"

namespace platform {
namespace {

// Below this length every path call works without the "\\?\" form (a
// directory name must leave room for an 8.3 file name: MAX_PATH - 12).
constexpr size_t kShortPathLimit = MAX_PATH - 12;

}  // namespace

std::wstring widen(const std::string& text) {
  // The conversion call treats a length of 0 as an error, so empty text never reaches it.
  if (text.empty()) return std::wstring();
  // The first call only counts UTF-16 units. As the length is given explicitly, no terminating
  // null is counted or written.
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
  // Without a buffer the count includes the terminating null, with one it does not: "C:\a" gives
  // 5, then 4, and the resize drops the null.
  n = GetFullPathNameW(path.c_str(), n, full.data(), nullptr);
  full.resize(n);
  return full;
}

std::wstring systemPath(const std::string& path) {
  std::wstring typed = widen(path);
  if (windowsNames::verbatimPrefixLength(path) > 0) return typed;
  std::wstring full = fullPath(typed);
  // The full length decides, as a short relative name may lie in a deep directory. MAX_PATH is
  // 260, so full paths of 248 characters or more take the long form.
  if (full.size() < kShortPathLimit) return typed;
  return windowsNames::longPathForm(full);
}

std::string systemMessage(DWORD code) {
  wchar_t* text = nullptr;
  // The system allocates the text, hence the LocalFree below. Inserts are ignored because there
  // are no arguments to fill a message's placeholders with.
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

// Codes that not every SDK's headers name.
constexpr DWORD kDataChecksumError = 323;    // ERROR_DATA_CHECKSUM_ERROR
constexpr DWORD kDeviceHardwareError = 483;  // ERROR_DEVICE_HARDWARE_ERROR

// Codes not listed, such as a denied access or an invalid handle, count as failures of the call
// and not of the medium.
bool mediaError(DWORD code) {
  switch (code) {
    case ERROR_CRC:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_READ_FAULT:
    case ERROR_IO_DEVICE:
    case kDeviceHardwareError:
    case ERROR_DISK_CORRUPT:
    case kDataChecksumError:
      return true;
    default:
      return false;
  }
}

std::string osError(const char* op, const std::string& path, DWORD code) {
  return std::string(op) + " " + path + ": " + systemMessage(code);
}

Error closeOnce(HANDLE& h, const std::string& name) {
  if (!isValid(h)) return osError("close", name, ERROR_INVALID_HANDLE);
  HANDLE old = h;
  // Cleared before closing, so h is invalid afterwards even if CloseHandle fails.
  h = INVALID_HANDLE_VALUE;
  if (!CloseHandle(old)) return osError("close", name, GetLastError());
  return std::nullopt;
}

fileStatus statusOf(const BY_HANDLE_FILE_INFORMATION& info) {
  fileStatus s;
  // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
  // High 1 and low 0 give 4294967296.
  s.size =
      static_cast<int64_t>((static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
  s.isDir = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  s.id = fileId{info.dwVolumeSerialNumber,
                (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow, true};
  return s;
}

}  // namespace platform
