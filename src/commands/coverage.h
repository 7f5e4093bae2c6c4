// What a verify run read: the segments computed and the bytes of the image
// they cover, each byte counted once however the listed ranges overlap, and
// the parts of the image they leave out. The bookkeeping is bounded whatever
// the hash file's length (results/span_union.h): exact for ranges in order,
// and never more covered than the truth otherwise.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "base/channel.h"
#include "base/tasks.h"
#include "engine/segment.h"
#include "results/span_union.h"

class coverage {
 public:
  static constexpr size_t kMostSpans = spanUnion::kMostSpans;

  void add(int64_t start, int64_t length);
  int64_t segments() const;
  int64_t bytes() const;
  // The disjoint spans kept now, at most kMostSpans.
  size_t spansHeld() const;
  // The parts of an image of size bytes that no range read covers.
  uncoveredParts uncovered(int64_t size) const;

 private:
  mutable std::mutex mu_;
  spanUnion spans_;
  int64_t segments_ = 0;
};

// Passes every segment on unchanged and adds it to seen.
chanPtr<segment> countSegments(taskGroup& tasks, chanPtr<segment> in, std::shared_ptr<coverage> seen);
