#include "commands/ranges_ahead.h"

namespace {

// Ranges per batch: the channel's cost is paid once for each.
constexpr size_t kBatch = 4096;
// Batches read ahead of the comparison.
constexpr size_t kBatchesAhead = 2;

}  // namespace

rangesAhead::rangesAhead(taskGroup& tasks, listedRanges& ranges)
    : batches_(makeChannel<batch>(kBatchesAhead)) {
  tasks.start([out = batches_, stopped = stopped_, &ranges] {
    batch b;
    while (!*stopped) {
      std::optional<listedRange> r = ranges.next();
      if (r) b.push_back(std::move(*r));
      if (!r || b.size() == kBatch) {
        if (!b.empty()) out->send(std::move(b));
        b = batch();
        if (!r) break;
      }
    }
    out->close();
  });
}

std::optional<listedRange> rangesAhead::next() {
  while (at_ == current_.size()) {
    std::optional<batch> b = batches_->receive();
    if (!b) return std::nullopt;
    current_ = std::move(*b);
    at_ = 0;
  }
  return std::move(current_[at_++]);
}

void rangesAhead::stop() {
  *stopped_ = true;
  while (batches_->receive()) {
  }
}
