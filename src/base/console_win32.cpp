// The Windows console: UTF-16 arguments, console lines and output, and the
// console window's width; redirected streams carry UTF-8 bytes.
#include <algorithm>
#include <vector>

#include "base/console.h"
#include "base/system_win32.h"

// After windows.h, which it needs.
#include <shellapi.h>

namespace platform {
namespace {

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

// A console line is read as UTF-16 and handed on in UTF-8.
std::optional<std::string> readConsoleLine(HANDLE h) {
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

}  // namespace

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

// The visible window, not the whole screen buffer: a line of this width is
// seen whole and never wraps.
int consoleWidth() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  HANDLE h = GetStdHandle(STD_OUTPUT_HANDLE);
  if (!isValid(h) || !GetConsoleScreenBufferInfo(h, &info)) return 0;
  int width = info.srWindow.Right - info.srWindow.Left + 1;
  return width > 0 ? width : info.dwSize.X;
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

void writeStdout(const std::string& text) { writeAll(STD_OUTPUT_HANDLE, text); }

void writeStderr(const std::string& text) { writeAll(STD_ERROR_HANDLE, text); }

}  // namespace platform
