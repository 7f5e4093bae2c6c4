// A written file read back from the disk, so that what a record says of it
// is what was written: its size and SHA-256.
#pragma once

#include <cstdint>
#include <string>

#include "base/error.h"

struct fileFacts {
  int64_t size = 0;
  std::string sha256;  // lower-case hexadecimal
  Error err;
};

fileFacts readBack(const std::string& path);
