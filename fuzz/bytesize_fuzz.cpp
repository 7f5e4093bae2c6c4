// Fuzzes the byte-size parser with both unit tables and the segment size
// option's value holder: any text either parses or gives an error, never
// undefined behaviour.
#include <cstdint>
#include <string>

#include "cli/bytesize.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  int64_t result = 0;
  parseUnits(text, base2UnitMap(), &result);
  parseUnits(text, metricUnitMap(), &result);
  strictBytesValue holder;
  holder.Set(text);
  return 0;
}
