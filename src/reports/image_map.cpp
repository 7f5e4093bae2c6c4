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

template <typename cellFunc>
void imageMap::forEachCell(int64_t start, int64_t end, cellFunc f) const {
  auto first = static_cast<int64_t>(static_cast<__int128>(start) * cells() / imageSize_);
  for (int64_t i = first; i < cells() && cellStart(i) < end; i++) {
    int64_t overlap = std::min(end, cellStart(i + 1)) - std::max(start, cellStart(i));
    if (overlap > 0) f(i, overlap);
  }
}

imageMap::imageMap(int64_t imageSize, bool showCoverage, int64_t cells)
    : imageSize_(imageSize), showCoverage_(showCoverage),
      cells_(static_cast<size_t>(std::max<int64_t>(1, std::min(cells, imageSize)))),
      covered_(spanUnion::kMostSpans, [this](int64_t start, int64_t end) { settle(start, end); }) {
  starts_.resize(cells_.size() + 1);
  for (size_t i = 0; i < starts_.size(); i++) {
    // Exact in 128 bits: sizes of many TiB times a thousand cells pass 2^63.
    starts_[i] = static_cast<int64_t>(static_cast<__int128>(imageSize_) * static_cast<int64_t>(i) / this->cells());
  }
}

void imageMap::settle(int64_t start, int64_t end) {
  forEachCell(start, end, [this](int64_t i, int64_t bytes) { cells_[static_cast<size_t>(i)].settled += bytes; });
}

void imageMap::add(const rangeFact& r) {
  if (!r.hasSectors || r.length <= 0 || r.offset < 0 || r.offset >= imageSize_) return;
  int64_t end = std::min(imageSize_, r.offset + r.length);
  auto state = static_cast<size_t>(stateFor(r.outcome));
  bool started = false;
  forEachCell(r.offset, end, [&](int64_t i, int64_t) {
    cell& c = cells_[static_cast<size_t>(i)];
    c.touching[state]++;
    if (!started) c.starting[state]++;
    started = true;
  });
  covered_.add(r.offset, end);
}

std::vector<int64_t> imageMap::coveredPerCell() const {
  std::vector<int64_t> covered(cells_.size());
  for (size_t i = 0; i < cells_.size(); i++) covered[i] = cells_[i].settled;
  covered_.forEachHeld([&](int64_t start, int64_t end) {
    forEachCell(start, end, [&](int64_t i, int64_t bytes) { covered[static_cast<size_t>(i)] += bytes; });
  });
  return covered;
}

// A differing or unreadable byte shows whatever else covers it; a byte
// that no range read shows as not covered, whatever matched beside it.
cellState imageMap::stateOf(int64_t index, int64_t covered, bool findings) const {
  const cell& c = cells_[static_cast<size_t>(index)];
  for (cellState s : {cellState::unreadable, cellState::different, cellState::unusable}) {
    if (findings && c.touching[static_cast<size_t>(s)] > 0) return s;
  }
  if (showCoverage_ && covered < cellSize(index)) return cellState::notCovered;
  if (c.touching[static_cast<size_t>(cellState::matched)] > 0) return cellState::matched;
  if (c.touching[static_cast<size_t>(cellState::hashed)] > 0) return cellState::hashed;
  return cellState::notCovered;
}

std::vector<mapStretch> imageMap::stretches() const { return drawn(true); }

std::vector<mapStretch> imageMap::background() const { return drawn(false); }

std::vector<mapStretch> imageMap::drawn(bool findings) const {
  std::vector<int64_t> covered = coveredPerCell();
  std::vector<mapStretch> out;
  for (int64_t i = 0; i < cells(); i++) {
    cellState s = stateOf(i, covered[static_cast<size_t>(i)], findings);
    if (out.empty() || out.back().state != s) {
      out.push_back(mapStretch{s, i, 0, cellStart(i), cellStart(i), 0, {}});
    }
    mapStretch& m = out.back();
    m.cells++;
    m.endByte = cellStart(i + 1);
    m.coveredBytes += covered[static_cast<size_t>(i)];
    for (size_t k = 0; k < kCellStates; k++) m.ranges[k] += cells_[static_cast<size_t>(i)].starting[k];
  }
  return out;
}
