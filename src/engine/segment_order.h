// Keeps segments hashed in parallel in range order. Every range gets a
// sequence number when it is handed out; a finished range is held until
// every earlier one has been delivered; and no range is handed out more
// than `window` places ahead of the next one to deliver, which bounds what
// is held whatever the input's size. It also knows how far every range is
// hashed, delivered or not: where the ranges may begin being read. Not
// synchronised: its owner locks.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "engine/segment.h"

class segmentOrder {
 public:
  explicit segmentOrder(int64_t window) : window_(window) {}

  bool mayHandOut() const { return handedOut_ < delivered_ + window_; }
  // The sequence number of the range handed out now.
  int64_t handOut() { return handedOut_++; }
  // A range's segments, one per algorithm; none when it delivered no byte.
  void finish(int64_t seq, std::vector<segment> segments);
  // Every range before this one has finished.
  int64_t hashed() const { return hashed_; }
  bool nextReady() const { return finished_.count(delivered_) > 0; }
  // The segments of the next range in order, once it has finished.
  std::optional<std::vector<segment>> takeNext();
  // Every range handed out has been delivered.
  bool allDelivered() const { return delivered_ == handedOut_; }
  int64_t held() const { return static_cast<int64_t>(finished_.size()); }

 private:
  int64_t window_;
  int64_t handedOut_ = 0;
  int64_t delivered_ = 0;
  int64_t hashed_ = 0;
  std::map<int64_t, std::vector<segment>> finished_;
};
