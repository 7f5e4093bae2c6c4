// One lane of a segment worker: the range it hashes and the block it has
// just read for it. A lane reads its range a block at a time into its own
// aligned buffer; a block whose read fails on the medium is read again
// sector by sector, as the plan's bad-sector policy says.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/error.h"
#include "base/files.h"
#include "engine/bad_sectors.h"
#include "engine/lane_buffer.h"
#include "engine/segment.h"
#include "engine/workers_plan.h"

// A range handed out, with its place in the order of delivery.
struct rangeJob {
  int64_t seq = 0;
  readRange range;
};

class workerLane {
 public:
  explicit workerLane(const workersPlan& plan) : plan_(&plan), buffer_(plan.laneBlockSize, plan.unit) {}

  // The next block of the job, in block(). A read that delivers less than
  // it was asked for has met the end of the input: the range ends there,
  // with the bytes that exist. An input that ends before the size it had
  // at the start has shrunk during the run. An error fails the range, its
  // report made. most > 0: a read of at most that many bytes.
  Error readNext(inputFile& input, int64_t most = 0);
  // Counts the block read as hashed.
  void advance() { done_ += static_cast<int64_t>(block_.size()); }
  bool ended() const { return done_ >= job->range.length || static_cast<int64_t>(block_.size()) < want_; }
  void clear();

  std::span<const uint8_t> block() const { return block_; }
  int64_t done() const { return done_; }  // bytes hashed so far
  const std::vector<sectorRun>& unreadable() const { return unreadable_; }  // read as zeros so far

  std::optional<rangeJob> job;

 private:
  Error took(inputFile& input, int64_t at, std::span<const uint8_t> bytes);

  const workersPlan* plan_;
  laneBuffer buffer_;
  int64_t done_ = 0;
  int64_t want_ = 0;                  // bytes asked of the last read
  std::span<const uint8_t> block_;    // what it delivered
  std::vector<sectorRun> unreadable_;
};
