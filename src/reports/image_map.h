// The image as a strip of a fixed number of cells, each with the worst
// outcome of the ranges that touch it: the picture of where the changes,
// unusable lines and unread parts lie. A cell is covered where the union of
// the ranges holds every byte of it, however often ranges repeat or overlap.
// Memory and the drawing stay bounded whatever the number of segments.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "reports/report_facts.h"
#include "results/span_union.h"

// In drawing order of severity: a cell shows the last state that applies.
enum class cellState { hashed, matched, notCovered, unusable, different, unreadable };
inline constexpr size_t kCellStates = 6;

struct mapStretch {
  cellState state;
  int64_t firstCell;
  int64_t cells;
  int64_t startByte;  // the bytes of the image the cells stand for
  int64_t endByte;    // exclusive
  int64_t coveredBytes;  // of those, the bytes inside a range
  std::array<int64_t, kCellStates> ranges{};  // ranges per outcome starting in it
};

class imageMap {
 public:
  // verify: parts that no range covers show as not covered; calc covers all.
  imageMap(int64_t imageSize, bool showCoverage, int64_t cells = kDefaultCells);
  // The union's settled spans are handed back to this map.
  imageMap(const imageMap&) = delete;
  imageMap& operator=(const imageMap&) = delete;
  void add(const rangeFact& range);
  // Neighbouring cells of one state drawn as one stretch.
  std::vector<mapStretch> stretches() const;
  // The same with the findings (differing, unusable, unreadable) left
  // out: what the rest of each cell is, for a strip that draws the
  // findings where they lie. A cell not wholly covered stays not covered.
  std::vector<mapStretch> background() const;
  int64_t cells() const { return static_cast<int64_t>(cells_.size()); }

  static constexpr int64_t kDefaultCells = 1000;

 private:
  struct cell {
    int64_t settled = 0;  // covered bytes of the spans the union settled
    std::array<int64_t, kCellStates> touching{};  // ranges per outcome that reach into it
    std::array<int64_t, kCellStates> starting{};  // of those, the ones that start in it
  };
  int64_t cellStart(int64_t index) const { return starts_[static_cast<size_t>(index)]; }
  int64_t cellSize(int64_t index) const { return cellStart(index + 1) - cellStart(index); }
  // Calls f(index, bytes) for every cell that [start, end) reaches into.
  template <typename cellFunc>
  void forEachCell(int64_t start, int64_t end, cellFunc f) const;
  // A span the union no longer holds: its bytes stay counted in its cells.
  void settle(int64_t start, int64_t end);
  // The covered bytes of every cell: the settled ones and the spans held.
  std::vector<int64_t> coveredPerCell() const;
  cellState stateOf(int64_t index, int64_t covered, bool findings) const;
  std::vector<mapStretch> drawn(bool findings) const;

  int64_t imageSize_;
  bool showCoverage_;
  std::vector<cell> cells_;
  std::vector<int64_t> starts_;  // the first byte of each cell, and the image size
  spanUnion covered_;
};
