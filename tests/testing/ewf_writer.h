// EWF images written here through libewf's own writing calls, for what
// ewfacquire as Debian builds it cannot make: a set identifier in every
// segment file (that ewfacquire is built without a GUID source) and a
// stored MD5 of the test's choosing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ewfWrite {
  std::string target;              // the image's path without its extension: target.E01, ...
  std::string bytes;               // the disk, a multiple of 512 bytes
  int64_t segmentSize = 1 << 20;  // at most, for each segment file
  std::vector<uint8_t> setIdentifier;  // 16 bytes
  std::vector<uint8_t> storedMd5;      // 16 bytes: the digest the image claims
};

// Writes the image; the error is libewf's, or empty.
std::string writeEwf(const ewfWrite& w);
