#include "results/segment_line.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string_view>

#include "base/strings.h"
#include "results/hex.h"

namespace {

// Whole-number quotient rounded up, exact for every sign and magnitude.
int64_t divideRoundingUp(int64_t n, int64_t d) {
  return n / d + (n % d > 0 ? 1 : 0);
}

}  // namespace

Error checkSectorAligned(int64_t start) {
  if (start % kSectorSize == 0) return std::nullopt;
  return formatString("segment start is not sector aligned. start=%lld", static_cast<long long>(start));
}

sectorRange bytesToSectors(int64_t start, int64_t length) {
  sectorRange r;
  r.startLba = divideRoundingUp(start, kSectorSize);
  r.endLba = r.startLba + divideRoundingUp(length, kSectorSize) - 1;
  return r;
}

sectorRange touchedSectors(int64_t start, int64_t length) {
  if (start % kSectorSize == 0) return bytesToSectors(start, length);
  int64_t first = start / kSectorSize - (start < 0 ? 1 : 0);
  int64_t last = divideRoundingUp(start + length, kSectorSize) - 1;
  return {first, std::max(first, last)};
}

std::vector<std::string> ToStringSlice(const segment& seg) {
  sectorRange r = bytesToSectors(seg.start, seg.length);
  std::vector<std::string> fields(kHashLineFields);
  fields[fieldIndex(hashLineField::digest)] = hexEncode(seg.hash);
  fields[fieldIndex(hashLineField::firstSector)] = std::to_string(r.startLba);
  fields[fieldIndex(hashLineField::lastSector)] = std::to_string(r.endLba);
  return fields;
}

Error writeSegmentLine(csvWriter& w, const segment& seg) {
  if (Error err = checkSectorAligned(seg.start)) return err;
  if (Error err = w.write(ToStringSlice(seg))) return err;
  w.flush();
  return w.error();
}

namespace {

constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

// The value of a run of digits, negated: the negative range holds one value
// more. nullopt when it falls below the 64-bit range.
std::optional<int64_t> negatedDigits(std::string_view digits) {
  int64_t n = 0;
  for (char c : digits) {
    int digit = c - '0';
    if (n < (kMin + digit) / 10) return std::nullopt;
    n = n * 10 - digit;
  }
  return n;
}

// Signed decimal with an optional sign and nothing else; value is 0 when the
// text is no number and the nearest limit when it is out of range.
bool parseSectorNumber(std::string_view text, int64_t& value) {
  value = 0;
  bool negative = !text.empty() && text[0] == '-';
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) text.remove_prefix(1);
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return false;
  std::optional<int64_t> n = negatedDigits(text);
  if (n && (negative || *n != kMin)) {
    value = negative ? *n : -*n;
    return true;
  }
  value = negative ? kMin : kMax;
  return false;
}

}  // namespace

segmentLine readSegmentLine(csvReader& r) {
  csvRecord rec = r.read();
  segmentLine line;
  if (rec.eof || rec.err) {
    line.eof = rec.eof;
    line.err = rec.err;
    line.readFailed = rec.readFailed;
    line.unreadable = rec.unreadable;
    return line;
  }
  std::optional<std::vector<uint8_t>> hash = hexDecode(rec.fields[fieldIndex(hashLineField::digest)]);
  bool ok = hash.has_value();
  if (hash) line.hash = std::move(*hash);
  ok = parseSectorNumber(rec.fields[fieldIndex(hashLineField::firstSector)], line.startLba) && ok;
  ok = parseSectorNumber(rec.fields[fieldIndex(hashLineField::lastSector)], line.endLba) && ok;
  if (!ok || line.endLba < line.startLba) line.err = joinStrings(rec.fields, ",");
  return line;
}
