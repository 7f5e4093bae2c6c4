#include "commands/coverage.h"

#include <algorithm>

void coverage::add(int64_t start, int64_t length) {
  std::lock_guard<std::mutex> lock(mu_);
  segments_++;
  spans_.add(start, start + std::max<int64_t>(length, 0));
}

int64_t coverage::segments() const {
  std::lock_guard<std::mutex> lock(mu_);
  return segments_;
}

size_t coverage::spansHeld() const {
  std::lock_guard<std::mutex> lock(mu_);
  return spans_.spansHeld();
}

int64_t coverage::bytes() const {
  std::lock_guard<std::mutex> lock(mu_);
  return spans_.bytes();
}

uncoveredParts coverage::uncovered(int64_t size) const {
  std::lock_guard<std::mutex> lock(mu_);
  return spans_.uncovered(size);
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
