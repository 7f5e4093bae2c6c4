#include "engine/lane_buffer.h"

#include <algorithm>
#include <new>

namespace {

// At least a page: a device read past the page cache needs no more.
constexpr int64_t kLeastAlignment = 4096;

int64_t roundDown(int64_t value, int64_t unit) { return value - value % unit; }
int64_t roundUp(int64_t value, int64_t unit) { return roundDown(value + unit - 1, unit); }

}  // namespace

int64_t readUnit(inputFile& input) {
  deviceInfo device = input.Device();
  if (device.kind == deviceKind::none || device.logicalSectorSize <= 1) return 1;
  return device.logicalSectorSize;
}

void laneBuffer::freeAligned::operator()(uint8_t* p) const {
  ::operator delete[](p, std::align_val_t(alignment));
}

laneBuffer::laneBuffer(int64_t blockSize, int64_t unit)
    : unit_(std::max<int64_t>(unit, 1)),
      size_(bytesFor(blockSize, unit_)),
      memory_(static_cast<uint8_t*>(::operator new[](static_cast<size_t>(size_),
                                                     std::align_val_t(std::max(unit_, kLeastAlignment)))),
              freeAligned{static_cast<size_t>(std::max(unit_, kLeastAlignment))}) {}

// The widened read starts at the sector that holds `at` and ends with the
// sector that holds the last byte wanted; only the wanted bytes are handed
// on. A read that ends early delivers fewer.
blockRead laneBuffer::readAt(inputFile& input, int64_t at, int64_t want) {
  int64_t start = roundDown(at, unit_);
  int64_t skip = at - start;
  int64_t length = std::min(roundUp(skip + want, unit_), size_);
  readResult r = input.ReadAt(start, std::span<uint8_t>(memory_.get(), static_cast<size_t>(length)));
  int64_t got = std::clamp<int64_t>(r.n - skip, 0, want);
  blockRead b;
  b.bytes = std::span<const uint8_t>(memory_.get() + skip, static_cast<size_t>(got));
  b.err = r.err;
  b.errAt = at + got;
  b.unreadable = r.err && r.unreadable;
  return b;
}

// The sectors read as zeros outside [at, at + want), in the widened edges,
// belong to the neighbouring ranges and are left out.
salvagedRead laneBuffer::salvage(inputFile& input, int64_t at, int64_t want, const blockRead& failed,
                                 badSectorPolicy policy) {
  int64_t start = roundDown(at, unit_);
  int64_t skip = at - start;
  int64_t length = std::min(roundUp(skip + want, unit_), size_);
  readResult raw;
  raw.n = failed.errAt - start;
  raw.err = failed.err;
  raw.unreadable = true;
  salvagedBlock s = salvageBlock(input, start, std::span<uint8_t>(memory_.get(), static_cast<size_t>(length)),
                                 raw, policy);
  salvagedRead out;
  out.err = s.err;
  int64_t got = std::clamp<int64_t>(s.n - skip, 0, want);
  out.bytes = std::span<const uint8_t>(memory_.get() + skip, static_cast<size_t>(got));
  int64_t first = at / kSectorSize;
  int64_t last = (at + want - 1) / kSectorSize;
  for (sectorRun run : s.unreadable) {
    run.first = std::max(run.first, first);
    run.last = std::min(run.last, last);
    if (run.first <= run.last) appendRun(out.unreadable, run);
  }
  return out;
}
