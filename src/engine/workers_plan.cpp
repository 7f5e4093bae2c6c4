#include "engine/workers_plan.h"

#include <algorithm>
#include "base/cores.h"
#include "engine/lane_buffer.h"
#include "engine/lane_hasher.h"

namespace {

// All read buffers of a run together stay within this, however many
// workers and lanes there are; a lane reads at least kMinLaneBlock (and a
// whole sector) a step.
constexpr int64_t kBufferBudget = 8 * 1024 * 1024;
constexpr int64_t kMinLaneBlock = 4096;
constexpr int kMaxWorkers = 256;
// Ranges handed out per lane ahead of delivery: one slow range does not
// stall the other workers at once.
constexpr int64_t kWindowPerLane = 4;
// Storage that may seek: each read long enough that a seek is a small
// share of it, all of them within the larger budget.
constexpr int64_t kSeekingBudget = 32 * 1024 * 1024;
constexpr int64_t kLeastSeekingRead = 2 * 1024 * 1024;
constexpr int64_t kMostSeekingRead = 8 * 1024 * 1024;

}  // namespace

int64_t workersPlan::bufferBytes() const {
  return static_cast<int64_t>(workers) * lanes * laneBuffer::bytesFor(laneBlockSize, unit);
}

workersPlan planForJobs(int jobs, const std::vector<digestAlgorithm>& algorithms, int64_t unit, bool oneLane) {
  workersPlan plan;
  plan.unit = std::max<int64_t>(unit, 1);
  int64_t leastBlock = std::max(kMinLaneBlock, plan.unit);
  auto mostLanes = static_cast<int>(kBufferBudget / laneBuffer::bytesFor(leastBlock, plan.unit));
  int cores = platform::usableCores();
  plan.workers = std::min({jobs > 0 ? jobs : cores, kMaxWorkers, mostLanes});
  for (digestAlgorithm a : algorithms) plan.lanes = std::max(plan.lanes, preferredLanes(a));
  plan.lanes = std::min(plan.lanes, mostLanes / plan.workers);
  if (oneLane) plan.lanes = 1;
  int64_t share = kBufferBudget / (plan.workers * plan.lanes) - laneBuffer::bytesFor(0, plan.unit);
  plan.laneBlockSize = std::clamp(share / leastBlock * leastBlock, leastBlock, kReadBlockSize);
  plan.window = kWindowPerLane * plan.workers * plan.lanes;
  return plan;
}

workersPlan planForSeekingStorage(int jobs, const std::vector<digestAlgorithm>& algorithms, int64_t unit) {
  (void)algorithms;  // one lane per worker whatever the hashers prefer
  workersPlan plan;
  plan.unit = std::max<int64_t>(unit, 1);
  int64_t leastRead = (kLeastSeekingRead + plan.unit - 1) / plan.unit * plan.unit;
  auto most = static_cast<int>(std::max<int64_t>(1, kSeekingBudget / laneBuffer::bytesFor(leastRead, plan.unit)));
  plan.workers = std::min(jobs > 0 ? jobs : platform::usableCores(), most);
  plan.lanes = 1;
  int64_t share = kSeekingBudget / plan.workers - laneBuffer::bytesFor(0, plan.unit);
  plan.laneBlockSize = std::clamp(share / plan.unit * plan.unit, leastRead, std::max(leastRead, kMostSeekingRead));
  plan.window = kWindowPerLane * plan.workers;
  return plan;
}
