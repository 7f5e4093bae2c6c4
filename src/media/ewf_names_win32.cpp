#include "media/ewf_names.h"

#include <cwchar>

#include "base/system_win32.h"

namespace {

// libewf splits a Windows name at backslashes only: "../ev.E01" would name
// no folder, so its segment files would never be found.
std::wstring windowsName(const std::string& path) {
  std::wstring wide = platform::widen(path);
  for (wchar_t& c : wide) {
    if (c == L'/') c = L'\\';
  }
  return wide;
}

}  // namespace

int ewfGlob(const std::string& path, std::vector<std::string>* segments, libewf_error_t** error) {
  std::wstring wide = windowsName(path);
  wchar_t** names = nullptr;
  int count = 0;
  if (libewf_glob_wide(wide.c_str(), wide.size(), LIBEWF_FORMAT_UNKNOWN, &names, &count, error) != 1) return -1;
  segments->clear();
  for (int i = 0; i < count; i++) segments->push_back(platform::narrow(names[i], std::wcslen(names[i])));
  libewf_glob_wide_free(names, count, nullptr);
  return 1;
}

int ewfOpen(libewf_handle_t* handle, const std::vector<std::string>& segments, libewf_error_t** error) {
  std::vector<std::wstring> wide;
  for (const std::string& s : segments) wide.push_back(windowsName(s));
  std::vector<wchar_t*> names;
  for (std::wstring& w : wide) names.push_back(w.data());
  return libewf_handle_open_wide(handle, names.data(), static_cast<int>(names.size()), LIBEWF_OPEN_READ, error);
}

int ewfCheckSignature(const std::string& path) {
  return libewf_check_file_signature_wide(windowsName(path).c_str(), nullptr);
}
