// The image as a strip of a fixed number of cells, each with the worst
// outcome of the ranges that touch it: the picture of where the changes,
// unusable lines and unread parts lie. Memory and the drawing stay the same
// size whatever the number of segments.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "reports/report_facts.h"

// In drawing order of severity: a cell shows the last state that applies.
enum class cellState { hashed, matched, notCovered, unusable, different, unreadable };
inline constexpr size_t kCellStates = 6;

struct mapStretch {
  cellState state;
  int64_t firstCell;
  int64_t cells;
  int64_t startByte;  // the bytes of the image the cells stand for
  int64_t endByte;    // exclusive
  std::array<int64_t, kCellStates> ranges{};  // ranges per outcome starting in it
};

class imageMap {
 public:
  // verify: parts that no range covers show as not covered; calc covers all.
  imageMap(int64_t imageSize, bool showCoverage, int64_t cells = kDefaultCells);
  void add(const rangeFact& range);
  // Neighbouring cells of one state drawn as one stretch.
  std::vector<mapStretch> stretches() const;
  int64_t cells() const { return static_cast<int64_t>(cells_.size()); }

  static constexpr int64_t kDefaultCells = 1000;

 private:
  struct cell {
    int64_t covered = 0;
    std::array<int64_t, kCellStates> touching{};  // ranges per outcome that reach into it
    std::array<int64_t, kCellStates> starting{};  // of those, the ones that start in it
  };
  int64_t cellStart(int64_t index) const;
  cellState stateOf(int64_t index) const;

  int64_t imageSize_;
  bool showCoverage_;
  std::vector<cell> cells_;
};
