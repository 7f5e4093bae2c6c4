#include "imaging/ewf_create.h"

int ewfCreate(libewf_handle_t* handle, const std::string& basename, libewf_error_t** error) {
  std::string name = basename;
  char* names[] = {name.data()};
  return libewf_handle_open(handle, names, 1, LIBEWF_OPEN_WRITE, error);
}
