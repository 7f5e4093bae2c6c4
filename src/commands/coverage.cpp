#include "commands/coverage.h"

#include <algorithm>

// Joins the new span with every span it overlaps or touches; in-order hash
// files without gaps keep a single span.
void coverage::add(int64_t start, int64_t length) {
  std::lock_guard<std::mutex> lock(mu_);
  segments_++;
  int64_t end = start + std::max<int64_t>(length, 0);
  start = std::max(start, settled_);
  if (end <= start) return;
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
  if (spans_.size() > kMostSpans) settleLowest();
}

// The bytes of the settled spans stay counted; the spans are dropped.
void coverage::settleLowest() {
  auto it = spans_.begin();
  for (size_t i = 0; i < kMostSpans / 2; i++) {
    settled_ = it->second;
    it = spans_.erase(it);
  }
}

int64_t coverage::segments() const {
  std::lock_guard<std::mutex> lock(mu_);
  return segments_;
}

size_t coverage::spansHeld() const {
  std::lock_guard<std::mutex> lock(mu_);
  return spans_.size();
}

int64_t coverage::bytes() const {
  std::lock_guard<std::mutex> lock(mu_);
  return bytes_;
}

chanPtr<segment> countSegments(taskGroup& tasks, chanPtr<segment> in, std::shared_ptr<coverage> seen) {
  chanPtr<segment> out = makeChannel<segment>(kLineQueue);
  tasks.start([in, out, seen] {
    while (std::optional<segment> seg = in->receive()) {
      seen->add(seg->start, seg->length);
      out->send(std::move(*seg));
    }
    out->close();
  });
  return out;
}
