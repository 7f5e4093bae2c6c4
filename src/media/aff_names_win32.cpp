#include "media/aff_names.h"

#include "base/strings.h"
#include "base/system_win32.h"

namespace {

// text in the ANSI code page, or nothing when a character has no exact
// form there (no default character, no best fit).
bool toCodePage(const std::wstring& text, UINT page, std::string* out) {
  if (text.empty()) return true;
  BOOL usedDefault = FALSE;
  BOOL* checked = page == CP_UTF8 ? nullptr : &usedDefault;
  DWORD flags = page == CP_UTF8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
  int size = static_cast<int>(text.size());
  int n = WideCharToMultiByte(page, flags, text.data(), size, nullptr, 0, nullptr, checked);
  if (n <= 0 || usedDefault) return false;
  out->resize(static_cast<size_t>(n));
  n = WideCharToMultiByte(page, flags, text.data(), size, out->data(), n, nullptr, checked);
  return n > 0 && !usedDefault;
}

// The name back from the code page: it must be the one given.
bool readsBack(const std::string& name, UINT page, const std::wstring& text) {
  if (name.empty()) return text.empty();
  int size = static_cast<int>(name.size());
  int n = MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, name.data(), size, nullptr, 0);
  if (n <= 0) return false;
  std::wstring back(static_cast<size_t>(n), L'\0');
  n = MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, name.data(), size, back.data(), n);
  return n > 0 && back == text;
}

}  // namespace

Error affLibraryName(const std::string& path, std::string* name) {
  std::wstring wide = platform::systemPath(path);
  UINT page = GetACP();
  if (toCodePage(wide, page, name) && readsBack(*name, page, wide)) return std::nullopt;
  return formatString(
      "afflib opens files by names in the ANSI code page (%u), which cannot spell this one; "
      "copy the image to a name that it can",
      page);
}
