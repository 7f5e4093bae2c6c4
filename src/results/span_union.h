// The bytes of an image that a set of ranges covers, each byte once however
// the ranges overlap or repeat, and the parts of the image they leave out.
// The bookkeeping is bounded whatever the number of ranges: at most
// mostSpans disjoint spans are held; beyond that the lowest half is settled
// (counted for good, and handed to the settled callback), and a later range
// counts only its part above them. So the union is exact for ranges that
// come in order (as calc writes them) or go back less than that many spans,
// and otherwise never holds a byte that no range covered.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>

// What the ranges leave out of an image: the stretches before or between
// them (gaps) and the tail after the last covered byte.
struct uncoveredParts {
  int64_t bytes = 0;      // every byte outside the union
  int64_t gaps = 0;       // stretches with covered bytes after them
  int64_t gapBytes = 0;
  int64_t tailStart = 0;  // the byte after the last covered one; 0 when none is covered
  int64_t tailBytes = 0;  // from there to the end of the image
  bool any() const { return bytes > 0; }
};

class spanUnion {
 public:
  static constexpr size_t kMostSpans = 65536;
  // Gets each span [start, end) as it is settled, lowest first.
  using settledFunc = std::function<void(int64_t start, int64_t end)>;

  explicit spanUnion(size_t mostSpans = kMostSpans, settledFunc settled = nullptr);

  // Adds the bytes [start, end); negative bytes are no part of an image.
  void add(int64_t start, int64_t end);
  int64_t bytes() const { return bytes_; }
  size_t spansHeld() const { return spans_.size(); }
  // Calls f(start, end) for every span held, lowest first.
  void forEachHeld(const std::function<void(int64_t, int64_t)>& f) const;
  // The parts of an image of size bytes outside the union.
  uncoveredParts uncovered(int64_t size) const;

 private:
  bool appendInOrder(int64_t start, int64_t end);
  void settleLowest();

  size_t mostSpans_;
  settledFunc settledCallback_;
  std::map<int64_t, int64_t> spans_;  // start -> end, disjoint, not touching, above settled_
  int64_t settled_ = 0;               // no byte below it is counted again
  int64_t bytes_ = 0;
  int64_t settledGaps_ = 0;  // the gaps below settled_, which no later range fills
  int64_t settledGapBytes_ = 0;
};
