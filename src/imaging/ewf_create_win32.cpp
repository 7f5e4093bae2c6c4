#include "imaging/ewf_create.h"

#include "base/system_win32.h"

int ewfCreate(libewf_handle_t* handle, const std::string& basename, libewf_error_t** error) {
  std::wstring name = platform::widen(basename);
  wchar_t* names[] = {name.data()};
  return libewf_handle_open_wide(handle, names, 1, LIBEWF_OPEN_WRITE, error);
}
