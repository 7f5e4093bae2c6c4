/*
 * Divides the image into cells, tallies in each one the ranges that reach it, and later reads the
 * tallies back as one state per cell and as stretches of equal neighbours. Adding, judging and
 * drawing all take their borders from cellStart, so neighbouring cells meet without gap or
 * overlap.
 */
#include "reports/image_map.h"

#include <algorithm>

namespace {

cellState stateFor(rangeOutcome outcome) {
  switch (outcome) {
    case rangeOutcome::hashed: return cellState::hashed;
    case rangeOutcome::matched: return cellState::matched;
    case rangeOutcome::different: return cellState::different;
    case rangeOutcome::unusable: return cellState::unusable;
    case rangeOutcome::unreadable: return cellState::unreadable;
  }
  return cellState::notCovered;
}

}  // namespace

// At least one cell even for an empty image, and never more cells than bytes otherwise, so that
// each cell stands for at least one byte.
imageMap::imageMap(int64_t imageSize, bool showCoverage, int64_t cells)
    : imageSize_(imageSize), showCoverage_(showCoverage),
      cells_(static_cast<size_t>(std::max<int64_t>(1, std::min(cells, imageSize)))) {}

// Rounds down: 10 bytes in 4 cells start at 0, 2, 5 and 7, and index 4 gives 10, the end of the
// image.
int64_t imageMap::cellStart(int64_t index) const {
  // Exact in 128 bits: sizes of many TiB times a thousand cells pass 2^63.
  return static_cast<int64_t>(static_cast<__int128>(imageSize_) * index / this->cells());
}

void imageMap::add(const rangeFact& r) {
  // For an empty image every range leaves here, so the division by imageSize_ below never meets
  // zero.
  if (!r.hasSectors || r.length <= 0 || r.offset < 0 || r.offset >= imageSize_) return;
  int64_t end = std::min(imageSize_, r.offset + r.length);
  auto state = static_cast<size_t>(stateFor(r.outcome));
  bool started = false;
  // May land one cell too low, never too high: offset 2 of 10 bytes in 4 cells gives cell 0, which
  // ends at 2, and the overlap test skips it.
  auto first = static_cast<int64_t>(static_cast<__int128>(r.offset) * cells() / imageSize_);
  for (int64_t i = first; i < cells() && cellStart(i) < end; i++) {
    int64_t overlap = std::min(end, cellStart(i + 1)) - std::max(r.offset, cellStart(i));
    if (overlap <= 0) continue;
    cell& c = cells_[static_cast<size_t>(i)];
    // Capped at the cell's size, since ranges that overlap each other add their shared bytes
    // twice.
    c.covered = std::min(c.covered + overlap, cellStart(i + 1) - cellStart(i));
    c.touching[state]++;
    // Counted in one cell per range, so that the sums over stretches count no range twice.
    if (!started) c.starting[state]++;
    started = true;
  }
}

cellState imageMap::stateOf(int64_t index) const {
  const cell& c = cells_[static_cast<size_t>(index)];
  // Worst first: a single bad range decides the cell, however many others matched in it.
  for (cellState s : {cellState::unreadable, cellState::different, cellState::unusable}) {
    if (c.touching[static_cast<size_t>(s)] > 0) return s;
  }
  bool whole = c.covered == cellStart(index + 1) - cellStart(index);
  if (showCoverage_ && !whole) return cellState::notCovered;
  if (c.touching[static_cast<size_t>(cellState::matched)] > 0) return cellState::matched;
  if (c.touching[static_cast<size_t>(cellState::hashed)] > 0) return cellState::hashed;
  return cellState::notCovered;
}

std::vector<mapStretch> imageMap::stretches() const {
  std::vector<mapStretch> out;
  for (int64_t i = 0; i < cells(); i++) {
    cellState s = stateOf(i);
    if (out.empty() || out.back().state != s) {
      out.push_back(mapStretch{s, i, 0, cellStart(i), cellStart(i), {}});
    }
    mapStretch& m = out.back();
    m.cells++;
    m.endByte = cellStart(i + 1);
    for (size_t k = 0; k < kCellStates; k++) m.ranges[k] += cells_[static_cast<size_t>(i)].starting[k];
  }
  return out;
}
