// What a verify run read: the segments computed and the bytes of the image
// they cover, each byte counted once however the listed ranges overlap.
// The bookkeeping is bounded whatever the hash file's length: at most
// kMostSpans disjoint spans are kept; beyond that the lowest half is
// settled (counted for good), and a later range counts only its part
// above them. So the count is exact for ranges that come in order (as
// calc writes them) or go back less than that many spans, and otherwise
// never more than the truth.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "base/channel.h"
#include "base/tasks.h"
#include "engine/segment.h"

class coverage {
 public:
  static constexpr size_t kMostSpans = 65536;

  void add(int64_t start, int64_t length);
  int64_t segments() const;
  int64_t bytes() const;
  // The disjoint spans kept now, at most kMostSpans.
  size_t spansHeld() const;

 private:
  void settleLowest();

  mutable std::mutex mu_;
  std::map<int64_t, int64_t> spans_;  // start -> end, disjoint, not touching, above settled_
  int64_t settled_ = INT64_MIN;       // no byte below it is counted again
  int64_t segments_ = 0;
  int64_t bytes_ = 0;
};

// Passes every segment on unchanged and adds it to seen.
chanPtr<segment> countSegments(taskGroup& tasks, chanPtr<segment> in, std::shared_ptr<coverage> seen);
