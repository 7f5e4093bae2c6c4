// Byte sizes such as 4G, 1.5G, 1G512M or 2GB. A text is read as groups of
// a number and a unit, summed in double precision, first against the base-2
// table and, if that fails, against the decimal one.
#include "cli/bytesize.h"

#include <array>

#include "base/strings.h"

namespace {

// A digit run that has reached this value takes no further digit, so that
// value * 10 + digit can never leave the signed 64-bit range.
constexpr int64_t kDigitRunLimit = 922337203685477579;
// 2^63: the first total that no longer fits a signed 64-bit count.
constexpr double kTwoPow63 = 9223372036854775808.0;

// The short suffix counts single bytes; K to E carry the suffix and stand
// for the scale raised to the powers 1 to 6.
unitMap makeUnitMap(const std::string& suffix, const std::string& shortSuffix, double scale) {
  static constexpr std::array<const char*, 6> kPrefixes = {"K", "M", "G", "T", "P", "E"};
  unitMap units{{shortSuffix, 1.0}};
  double factor = 1.0;
  for (const char* prefix : kPrefixes) {
    factor *= scale;
    units[prefix + suffix] = factor;
  }
  return units;
}

// Built once at start and only read afterwards.
const unitMap kBase2Units = makeUnitMap("", "", 1024);
const unitMap kMetricUnits = makeUnitMap("B", "B", 1000);

bool isDigit(char c) { return c >= '0' && c <= '9'; }

Error invalidText(const std::string& text) { return "units: invalid " + text; }

// Reads the digit run at pos into *value; false when the run is too long.
bool readDigitRun(const std::string& s, size_t& pos, int64_t* value) {
  *value = 0;
  for (; pos < s.size() && isDigit(s[pos]); ++pos) {
    if (*value >= kDigitRunLimit) return false;
    *value = *value * 10 + (s[pos] - '0');
  }
  return true;
}

// Reads ".digits" at pos, if there; *fraction is digits / 10^count.
bool readFraction(const std::string& s, size_t& pos, double* fraction, bool* hasDigits) {
  *fraction = 0.0;
  *hasDigits = false;
  if (pos >= s.size() || s[pos] != '.') return true;
  size_t start = ++pos;
  int64_t digits = 0;
  if (!readDigitRun(s, pos, &digits)) return false;
  double scale = 1.0;
  for (size_t k = start; k < pos; ++k) scale *= 10;
  *fraction = static_cast<double>(digits) / scale;
  *hasDigits = pos > start;
  return true;
}

std::string readUnit(const std::string& s, size_t& pos) {
  size_t start = pos;
  while (pos < s.size() && !isDigit(s[pos]) && s[pos] != '.') ++pos;
  return s.substr(start, pos - start);
}

// Adds the group at pos (a number and its unit) to *total.
Error addGroup(const std::string& s, size_t& pos, const unitMap& units, const std::string& text,
               double* total) {
  if (!isDigit(s[pos]) && s[pos] != '.') return invalidText(text);
  size_t start = pos;
  int64_t whole = 0;
  if (!readDigitRun(s, pos, &whole)) return invalidText(text);
  bool hasWhole = pos > start;
  double fraction = 0.0;
  bool hasFraction = false;
  if (!readFraction(s, pos, &fraction, &hasFraction)) return invalidText(text);
  if (!hasWhole && !hasFraction) return invalidText(text);
  std::string unit = readUnit(s, pos);
  auto found = units.find(unit);
  if (found == units.end()) return "units: unknown unit " + unit + " in " + text;
  *total += (static_cast<double>(whole) + fraction) * found->second;
  return std::nullopt;
}

// Truncates toward zero; -2^63 itself still fits.
Error toByteCount(double total, int64_t* result) {
  if (total < -kTwoPow63 || total >= kTwoPow63) return "units: overflow parsing unit";
  *result = static_cast<int64_t>(total);
  return std::nullopt;
}

}  // namespace

const unitMap& base2UnitMap() { return kBase2Units; }

const unitMap& metricUnitMap() { return kMetricUnits; }

Error parseUnits(const std::string& text, const unitMap& units, int64_t* result) {
  std::string s = text;
  bool negative = !s.empty() && s[0] == '-';
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) s.erase(0, 1);
  if (s == "0") {
    *result = 0;
    return std::nullopt;
  }
  if (s.empty()) return invalidText(text);
  double total = 0.0;
  for (size_t pos = 0; pos < s.size();) {
    if (Error err = addGroup(s, pos, units, text, &total)) return err;
  }
  return toByteCount(negative ? -total : total, result);
}

Error strictBytesValue::Set(const std::string& text) {
  std::string upper = upperCase(text);
  int64_t count = 0;
  if (!parseUnits(upper, base2UnitMap(), &count)) {
    bytes_ = count;
    return std::nullopt;
  }
  if (Error err = parseUnits(upper, metricUnitMap(), &count)) return err;
  bytes_ = count;
  return std::nullopt;
}
