#include "engine/bad_sectors.h"

#include <algorithm>
#include <cstring>

#include "engine/reader.h"

namespace {

int64_t roundDown(int64_t value, int64_t unit) { return value - value % unit; }

// Reads a block again piece by piece. Pieces lie on the input's sector
// grid (clipped to the block), so that a single sector is a piece of its
// own; offsets are the input's.
class salvager {
 public:
  salvager(inputFile& input, int64_t offset, std::span<uint8_t> block, badSectorPolicy policy)
      : input_(input),
        offset_(offset),
        end_(offset + static_cast<int64_t>(block.size())),
        block_(block),
        policy_(policy),
        sector_(std::max(input.Device().logicalSectorSize, kSectorSize)) {}

  // From the sector that holds byte `from`.
  salvagedBlock run(int64_t from) {
    if (piece(std::max(offset_, roundDown(from, sector_)), end_)) result_.n = end_ - offset_;
    return std::move(result_);
  }

 private:
  bool piece(int64_t a, int64_t b);
  bool lastTry(int64_t a, int64_t b);
  bool delivered(int64_t a, int64_t b, const readResult& r);
  void lost(int64_t a, int64_t b);
  int64_t middle(int64_t a, int64_t b) const;
  readResult readAt(int64_t a, int64_t b) {
    return input_.ReadAt(a, block_.subspan(static_cast<size_t>(a - offset_), static_cast<size_t>(b - a)));
  }

  inputFile& input_;
  int64_t offset_;
  int64_t end_;
  std::span<uint8_t> block_;
  badSectorPolicy policy_;
  int64_t sector_;
  salvagedBlock result_;
};

// Reads [a, b); false once the salvage ends (the end of the input, or a
// failure in result_.err). A read that fails after some bytes goes on from
// the sector where it failed; one that fails at once is split in two.
bool salvager::piece(int64_t a, int64_t b) {
  while (a < b) {
    readResult r = readAt(a, b);
    if (!r.err) return delivered(a, b, r);
    if (!r.unreadable) {
      result_.err = readErrorAt(*r.err, input_.Name(), a + r.n);
      return false;
    }
    int64_t failedAt = std::max(a, roundDown(a + r.n, sector_));
    if (failedAt > a) {
      a = failedAt;
      continue;
    }
    if (std::min(b, roundDown(a, sector_) + sector_) == b) return lastTry(a, b);
    int64_t mid = middle(a, b);
    if (!piece(a, mid)) return false;
    a = mid;
  }
  return true;
}

// A sector that failed on its own is read once more.
bool salvager::lastTry(int64_t a, int64_t b) {
  readResult r = readAt(a, b);
  if (!r.err) return delivered(a, b, r);
  if (!r.unreadable || policy_ == badSectorPolicy::stop) {
    result_.err = readErrorAt(*r.err, input_.Name(), r.unreadable ? a : a + r.n);
    return false;
  }
  lost(a, b);
  return true;
}

// A piece read without error that comes up short has met the end.
bool salvager::delivered(int64_t a, int64_t b, const readResult& r) {
  if (r.n >= b - a) return true;
  result_.n = a + r.n - offset_;
  result_.eof = true;
  return false;
}

void salvager::lost(int64_t a, int64_t b) {
  std::memset(block_.data() + (a - offset_), 0, static_cast<size_t>(b - a));
  appendRun(result_.unreadable, sectorRun{a / kSectorSize, (b - 1) / kSectorSize});
}

// A sector boundary strictly inside [a, b), which holds two sectors or more.
int64_t salvager::middle(int64_t a, int64_t b) const {
  int64_t mid = roundDown(a + (b - a) / 2, sector_);
  return mid > a ? mid : roundDown(a, sector_) + sector_;
}

}  // namespace

std::optional<badSectorPolicy> badSectorPolicyNamed(const std::string& word) {
  if (word == "stop") return badSectorPolicy::stop;
  if (word == "zero") return badSectorPolicy::zero;
  return std::nullopt;
}

std::string badSectorPolicyName(badSectorPolicy policy) {
  return policy == badSectorPolicy::zero ? "zero" : "stop";
}

void appendRun(std::vector<sectorRun>& runs, const sectorRun& run) {
  if (!runs.empty() && run.first <= runs.back().last + 1) {
    runs.back().last = std::max(runs.back().last, run.last);
    return;
  }
  runs.push_back(run);
}

int64_t sectorsIn(const std::vector<sectorRun>& runs) {
  int64_t n = 0;
  for (const sectorRun& run : runs) n += run.last - run.first + 1;
  return n;
}

salvagedBlock salvageBlock(inputFile& input, int64_t offset, std::span<uint8_t> block,
                           const readResult& failed, badSectorPolicy policy) {
  salvager s(input, offset, block, policy);
  int64_t from = offset + std::max<int64_t>(failed.n, 0);
  salvagedBlock result = s.run(from);
  // Stop reports a failed read even when every sector read again.
  if (!result.err && policy == badSectorPolicy::stop && failed.err) {
    result.err = readErrorAt(*failed.err, input.Name(), from);
  }
  return result;
}
