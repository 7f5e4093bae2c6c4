#include "engine/segment_order.h"

#include <utility>

void segmentOrder::finish(int64_t seq, std::vector<segment> segments) {
  finished_.emplace(seq, std::move(segments));
  if (seq != hashed_) {
    hashedAhead_.insert(seq);
    return;
  }
  hashed_++;
  while (hashedAhead_.erase(hashed_) > 0) hashed_++;
}

std::optional<std::vector<segment>> segmentOrder::takeNext() {
  auto it = finished_.find(delivered_);
  if (it == finished_.end()) return std::nullopt;
  std::vector<segment> segments = std::move(it->second);
  finished_.erase(it);
  delivered_++;
  return segments;
}
