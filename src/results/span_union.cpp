#include "results/span_union.h"

#include <algorithm>

spanUnion::spanUnion(size_t mostSpans, settledFunc settled)
    : mostSpans_(std::max<size_t>(mostSpans, 2)), settledCallback_(std::move(settled)) {}

// Joins the new span with every span it overlaps or touches; ranges in
// order without gaps keep a single span.
void spanUnion::add(int64_t start, int64_t end) {
  start = std::max(start, settled_);
  if (end <= start) return;
  if (appendInOrder(start, end)) return;
  auto it = spans_.upper_bound(start);
  if (it != spans_.begin() && std::prev(it)->second >= start) --it;
  while (it != spans_.end() && it->first <= end) {
    start = std::min(start, it->first);
    end = std::max(end, it->second);
    bytes_ -= it->second - it->first;
    it = spans_.erase(it);
  }
  spans_[start] = end;
  bytes_ += end - start;
  if (spans_.size() > mostSpans_) settleLowest();
}

// Ranges in order, as calc writes them, touch or follow the last span: no
// search.
bool spanUnion::appendInOrder(int64_t start, int64_t end) {
  if (spans_.empty()) return false;
  auto last = std::prev(spans_.end());
  if (start < last->second) return false;
  bytes_ += end - start;
  if (start == last->second) {
    last->second = end;
    return true;
  }
  spans_.emplace_hint(spans_.end(), start, end);
  if (spans_.size() > mostSpans_) settleLowest();
  return true;
}

// The bytes of the settled spans stay counted, and the gaps below them
// stay gaps; the spans are dropped.
void spanUnion::settleLowest() {
  auto it = spans_.begin();
  for (size_t i = 0; i < mostSpans_ / 2; i++) {
    if (it->first > settled_) {
      settledGaps_++;
      settledGapBytes_ += it->first - settled_;
    }
    if (settledCallback_) settledCallback_(it->first, it->second);
    settled_ = it->second;
    it = spans_.erase(it);
  }
}

void spanUnion::forEachHeld(const std::function<void(int64_t, int64_t)>& f) const {
  for (const auto& [start, end] : spans_) f(start, end);
}

uncoveredParts spanUnion::uncovered(int64_t size) const {
  uncoveredParts u;
  u.gaps = settledGaps_;
  u.gapBytes = settledGapBytes_;
  int64_t covered = std::min(settled_, size);  // the end of the last covered byte so far
  for (const auto& [start, end] : spans_) {
    if (start >= size) break;
    if (start > covered) {
      u.gaps++;
      u.gapBytes += start - covered;
    }
    covered = std::min(end, size);
  }
  u.tailStart = covered;
  u.tailBytes = std::max<int64_t>(0, size - covered);
  u.bytes = u.gapBytes + u.tailBytes;
  return u;
}
