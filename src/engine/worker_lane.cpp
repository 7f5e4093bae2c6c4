#include "engine/worker_lane.h"

#include <algorithm>

#include "engine/reader.h"

Error workerLane::readNext(inputFile& input, int64_t most) {
  want_ = std::min({most > 0 ? most : plan_->laneBlockSize, plan_->laneBlockSize, job->range.length - done_});
  int64_t at = job->range.start + done_;
  blockRead r = buffer_.readAt(input, at, want_);
  if (r.err && r.unreadable) {
    salvagedRead s = buffer_.salvage(input, at, want_, r, plan_->badSectors);
    if (s.err) return s.err;
    for (const sectorRun& run : s.unreadable) appendRun(unreadable_, run);
    return took(input, at, s.bytes);
  }
  if (r.err) return readErrorAt(*r.err, input.Name(), r.errAt);
  return took(input, at, r.bytes);
}

// bytes have come for the block at at.
Error workerLane::took(inputFile& input, int64_t at, std::span<const uint8_t> bytes) {
  block_ = bytes;
  int64_t end = at + static_cast<int64_t>(bytes.size());
  if (plan_->inputSize != kAnySize && end < at + want_ && end < plan_->inputSize) {
    return sizeChangedError(input, plan_->inputSize, end);
  }
  if (plan_->copy && !bytes.empty()) return plan_->copy(at, bytes);
  return std::nullopt;
}

void workerLane::clear() {
  job.reset();
  done_ = want_ = 0;
  block_ = {};
  unreadable_.clear();
}
