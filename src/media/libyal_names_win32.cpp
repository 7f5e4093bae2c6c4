#include "media/libyal_names.h"

#include "base/system_win32.h"

int vmdkOpen(libvmdk_handle_t* handle, const std::string& path, libvmdk_error_t** error) {
  return libvmdk_handle_open_wide(handle, platform::widen(path).c_str(), LIBVMDK_OPEN_READ, error);
}

int vhdiOpen(libvhdi_file_t* file, const std::string& path, libvhdi_error_t** error) {
  return libvhdi_file_open_wide(file, platform::widen(path).c_str(), LIBVHDI_OPEN_READ, error);
}

int qcowOpen(libqcow_file_t* file, const std::string& path, libqcow_error_t** error) {
  return libqcow_file_open_wide(file, platform::widen(path).c_str(), LIBQCOW_OPEN_READ, error);
}
