// Byte sizes with unit suffixes: base-2 (K, M, G, T, P, E, bare bytes) or
// decimal (B, KB, MB, GB, TB, PB, EB), case-insensitive.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "flags/value.h"

using unitMap = std::map<std::string, double>;

const unitMap& base2UnitMap();
const unitMap& metricUnitMap();

// Parses upper-cased text with one unit table; the error texts are
// "units: invalid TEXT", "units: unknown unit UNIT in TEXT" and
// "units: overflow parsing unit".
Error parseUnits(const std::string& text, const unitMap& units, int64_t* result);

// The value holder of the segmentsize option.
class strictBytesValue : public flags::valueHolder {
 public:
  Error Set(const std::string& text) override;
  std::string String() const override { return std::string(); }
  int64_t bytes() const { return bytes_; }

 private:
  int64_t bytes_ = 0;
};
