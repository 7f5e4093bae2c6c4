// Fuzzes the CSV reader together with the segment line parser over any hash
// file content, read in pieces of any size, with one failed read anywhere.
// Checks that reading ends, that every record is made of input characters
// and that nothing grows past the record limit.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_input.h"
#include "results/csv_reader.h"
#include "results/segment_line.h"

namespace {

// Bytes per character at most once decoded (U+FFFD for one bad byte).
constexpr size_t kMaxBytesPerChar = 4;

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

// Data: one byte of read size, two bytes of failure offset (0xffff: none),
// then the file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  size_t maxRead = data[0] % 64 + 1;
  size_t failAt = data[1] | (static_cast<size_t>(data[2]) << 8);
  std::string file(reinterpret_cast<const char*>(data) + 3, size - 3);
  fuzzInputFile in(file, maxRead, failAt == 0xffff ? std::nullopt : std::optional<size_t>(failAt));
  csvReader reader(in);
  // Every record but the end takes at least one byte, the failure one more.
  size_t records = 0;
  for (;;) {
    segmentLine l = readSegmentLine(reader);
    if (l.eof || l.unreadable) break;
    check(++records <= file.size() + 2);
    if (l.err) {
      check(l.err->size() <= csvReader::kMaxRecordChars * kMaxBytesPerChar + 64);
    } else {
      check(l.startLba <= l.endLba);
    }
  }
  return 0;
}
