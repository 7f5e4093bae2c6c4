#include "base/strings.h"

std::string joinStrings(const std::vector<std::string>& items, const std::string& sep) {
  std::string joined;
  for (size_t i = 0; i < items.size(); i++) {
    if (i > 0) joined += sep;
    joined += items[i];
  }
  return joined;
}
