/*
 * Hands UTF-8 names to libewf's narrow calls unchanged and copies the names it returns.
 */
#include "media/ewf_names.h"

int ewfGlob(const std::string& path, std::vector<std::string>* segments, libewf_error_t** error) {
  char** names = nullptr;
  int count = 0;
  if (libewf_glob(path.c_str(), path.size(), LIBEWF_FORMAT_UNKNOWN, &names, &count, error) != 1) return -1;
  // Copied before libewf's own array is freed.
  segments->assign(names, names + count);
  libewf_glob_free(names, count, nullptr);
  return 1;
}

int ewfOpen(libewf_handle_t* handle, const std::vector<std::string>& segments, libewf_error_t** error) {
  std::vector<char*> names;
  // libewf's parameter is not const, hence the cast; the pointers borrow from segments, which must
  // outlive the call.
  for (const std::string& s : segments) names.push_back(const_cast<char*>(s.c_str()));
  return libewf_handle_open(handle, names.data(), static_cast<int>(names.size()), LIBEWF_OPEN_READ, error);
}

int ewfCheckSignature(const std::string& path) { return libewf_check_file_signature(path.c_str(), nullptr); }
