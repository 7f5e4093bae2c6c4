#include "engine/segment_order.h"

#include <utility>

void segmentOrder::finish(int64_t seq, std::vector<segment> segments) {
  auto it = finished_.emplace(seq, std::move(segments)).first;
  // The ranges from hashed_ on that have finished are all still held: only
  // those before hashed_ can have been delivered.
  while (it != finished_.end() && it->first == hashed_) {
    hashed_++;
    ++it;
  }
}

std::optional<std::vector<segment>> segmentOrder::takeNext() {
  auto it = finished_.find(delivered_);
  if (it == finished_.end()) return std::nullopt;
  std::vector<segment> segments = std::move(it->second);
  finished_.erase(it);
  delivered_++;
  return segments;
}
