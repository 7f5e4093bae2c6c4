#include "media/aff_names.h"

Error affLibraryName(const std::string& path, std::string* name) {
  *name = path;
  return std::nullopt;
}
