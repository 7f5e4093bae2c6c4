#include "engine/segment_workers.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "base/interruption.h"
#include "base/strings.h"
#include "engine/lane_hasher.h"
#include "engine/segment_order.h"

namespace {

// All read buffers of a run together stay within this, however many
// workers and lanes there are; a lane reads at least kMinLaneBlock a step.
constexpr int64_t kBufferBudget = 16 * 1024 * 1024;
constexpr int64_t kMinLaneBlock = 4096;
constexpr int kMaxWorkers = 256;
// Ranges handed out per lane ahead of delivery: one slow range does not
// stall the other workers at once.
constexpr int64_t kWindowPerLane = 4;

struct rangeJob {
  int64_t seq = 0;
  readRange range;
};

// One range in flight, and the block just read for it.
struct lane {
  std::optional<rangeJob> job;
  int64_t done = 0;  // bytes hashed so far
  int64_t want = 0;  // bytes asked of the last read
  int64_t got = 0;   // bytes it delivered
  std::vector<uint8_t> buffer;
  std::vector<sectorRun> unreadable;  // read as zeros so far

  bool ended() const { return done >= job->range.length || got < want; }
};

struct worker {
  std::vector<lane> lanes;
  std::vector<std::unique_ptr<laneHasher>> hashers;  // one per algorithm
};

class workerPool {
 public:
  workerPool(inputFile& input, std::vector<digestAlgorithm> algorithms, workersPlan plan,
             progressFunc progress, failFunc onFailure);
  const std::vector<chanPtr<segment>>& outputs() const { return out_; }
  void takeRanges(channel<readRange>& in);
  void work();
  void deliver();

 private:
  worker makeWorker() const;
  bool fillLanes(worker& w);
  bool step(worker& w);
  bool readBlock(lane& l);
  bool salvage(lane& l, int64_t at, std::span<uint8_t> into, const readResult& failed);
  bool checkSize(lane& l, int64_t at, int64_t got);
  bool finishLane(worker& w, size_t i);
  void fail(int64_t seq, const Error& err);
  void report(int64_t n);
  std::optional<std::vector<segment>> nextInOrder();
  bool ended() const;

  inputFile& input_;
  const std::vector<digestAlgorithm> algorithms_;
  const workersPlan plan_;
  std::vector<chanPtr<segment>> out_;
  failFunc onFailure_;

  std::mutex mu_;  // guards everything below, up to the progress lock
  std::condition_variable changed_;
  segmentOrder order_;
  std::deque<rangeJob> pending_;
  bool rangesEnded_ = false;
  int running_;
  bool stopping_ = false;
  Error failure_;
  int64_t failedSeq_ = 0;

  std::mutex progressMu_;  // the progress display takes one caller at a time
  progressFunc progress_;
};

workerPool::workerPool(inputFile& input, std::vector<digestAlgorithm> algorithms, workersPlan plan,
                       progressFunc progress, failFunc onFailure)
    : input_(input),
      algorithms_(std::move(algorithms)),
      plan_(plan),
      onFailure_(std::move(onFailure)),
      order_(plan.window),
      running_(plan.workers),
      progress_(std::move(progress)) {
  for (size_t i = 0; i < algorithms_.size(); i++) out_.push_back(makeChannel<segment>());
}

// Hands ranges out no further than the window allows. After a failure it
// drains the rest, so that the producer can end.
void workerPool::takeRanges(channel<readRange>& in) {
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mu_);
      changed_.wait(lock, [this] { return order_.mayHandOut() || stopping_; });
    }
    std::optional<readRange> range = in.receive();
    std::lock_guard<std::mutex> lock(mu_);
    if (!range) rangesEnded_ = true;
    if (range && !stopping_) pending_.push_back(rangeJob{order_.handOut(), *range});
    changed_.notify_all();
    if (!range) return;
  }
}

void workerPool::work() {
  worker w = makeWorker();
  while (fillLanes(w) && step(w)) {
  }
  std::lock_guard<std::mutex> lock(mu_);
  running_--;
  changed_.notify_all();
}

worker workerPool::makeWorker() const {
  worker w;
  w.lanes.resize(static_cast<size_t>(plan_.lanes));
  for (lane& l : w.lanes) l.buffer.resize(static_cast<size_t>(plan_.laneBlockSize));
  for (digestAlgorithm a : algorithms_) w.hashers.push_back(newLaneHasher(a, plan_.lanes));
  return w;
}

// Gives every idle lane a pending range; waits only while no lane has one.
// False once the work is over or a failure stops the run.
bool workerPool::fillLanes(worker& w) {
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    if (stopping_) return false;
    bool active = false;
    for (lane& l : w.lanes) {
      if (!l.job && !pending_.empty()) {
        l.job = pending_.front();
        pending_.pop_front();
      }
      active = active || l.job.has_value();
    }
    if (active) return true;
    if (rangesEnded_) return false;
    changed_.wait(lock);
  }
}

// One block for every lane in flight, hashed by all algorithms together.
bool workerPool::step(worker& w) {
  std::vector<std::span<const uint8_t>> blocks(w.lanes.size());
  int64_t total = 0;
  for (size_t i = 0; i < w.lanes.size(); i++) {
    lane& l = w.lanes[i];
    if (!l.job) continue;
    if (!readBlock(l)) return false;
    blocks[i] = std::span<const uint8_t>(l.buffer.data(), static_cast<size_t>(l.got));
    total += l.got;
  }
  if (total > 0) report(total);
  for (std::unique_ptr<laneHasher>& h : w.hashers) {
    if (Error err = h->update(blocks)) {
      fail(w.lanes[0].job ? w.lanes[0].job->seq : 0, err);
      return false;
    }
  }
  for (size_t i = 0; i < w.lanes.size(); i++) {
    lane& l = w.lanes[i];
    if (!l.job) continue;
    l.done += l.got;
    if (l.ended() && !finishLane(w, i)) return false;
  }
  return true;
}

// A read that delivers less than it was asked for has met the end of the
// input: the range ends there, with the bytes that exist.
// An interruption is seen within one block; an input that ends before the
// size it had at the start has shrunk during the run.
bool workerPool::readBlock(lane& l) {
  if (interruptionRequested()) {
    fail(l.job->seq, std::string(kInterrupted));
    return false;
  }
  l.want = std::min(plan_.laneBlockSize, l.job->range.length - l.done);
  std::span<uint8_t> into(l.buffer.data(), static_cast<size_t>(l.want));
  int64_t at = l.job->range.start + l.done;
  readResult r = input_.ReadAt(at, into);
  if (r.err && r.unreadable) return salvage(l, at, into, r);
  if (r.err) {
    fail(l.job->seq, readErrorAt(*r.err, input_.Name(), at + r.n));
    return false;
  }
  return checkSize(l, at, r.n);
}

// The block is read again sector by sector; its zeroed sectors go with the
// lane's segment.
bool workerPool::salvage(lane& l, int64_t at, std::span<uint8_t> into, const readResult& failed) {
  salvagedBlock s = salvageBlock(input_, at, into, failed, plan_.badSectors);
  if (s.err) {
    fail(l.job->seq, *s.err);
    return false;
  }
  for (const sectorRun& run : s.unreadable) appendRun(l.unreadable, run);
  return checkSize(l, at, s.n);
}

// got bytes have come for the lane's block.
bool workerPool::checkSize(lane& l, int64_t at, int64_t got) {
  l.got = got;
  if (plan_.inputSize != kAnySize && l.got < l.want && at + l.got < plan_.inputSize) {
    fail(l.job->seq, formatString("input file changed size during the run: %lld bytes at the start, %lld bytes now",
                                  static_cast<long long>(plan_.inputSize), static_cast<long long>(at + l.got)));
    return false;
  }
  return true;
}

// A range that delivered no byte gives no segment, as in the sequential
// pipeline. False when a digest could not be finished: the run fails there.
bool workerPool::finishLane(worker& w, size_t i) {
  lane& l = w.lanes[i];
  std::vector<segment> segments;
  for (std::unique_ptr<laneHasher>& h : w.hashers) {
    std::vector<uint8_t> digest;
    if (Error err = h->finish(static_cast<int>(i), &digest)) {
      fail(l.job->seq, err);
      return false;
    }
    if (l.done > 0) segments.push_back(segment{l.job->range.start, l.done, std::move(digest), {}, l.unreadable});
  }
  std::lock_guard<std::mutex> lock(mu_);
  order_.finish(l.job->seq, std::move(segments));
  changed_.notify_all();
  l = lane{std::nullopt, 0, 0, 0, std::move(l.buffer), {}};
  return true;
}

// The failure of the earliest range is the one reported.
void workerPool::fail(int64_t seq, const Error& err) {
  std::lock_guard<std::mutex> lock(mu_);
  if (!failure_ || seq < failedSeq_) {
    failure_ = err;
    failedSeq_ = seq;
  }
  stopping_ = true;
  changed_.notify_all();
}

void workerPool::report(int64_t n) {
  if (!progress_) return;
  std::lock_guard<std::mutex> lock(progressMu_);
  progress_(n);
}

// Segments leave outside the lock: a slow receiver holds back delivery only,
// and the workers up to the window.
void workerPool::deliver() {
  while (std::optional<std::vector<segment>> next = nextInOrder()) {
    for (size_t i = 0; i < next->size(); i++) out_[i]->send(std::move((*next)[i]));
  }
  Error failure;
  {
    std::lock_guard<std::mutex> lock(mu_);
    failure = failure_;
  }
  if (failure && onFailure_) onFailure_(failure);
  for (const chanPtr<segment>& out : out_) out->close();
}

std::optional<std::vector<segment>> workerPool::nextInOrder() {
  std::unique_lock<std::mutex> lock(mu_);
  changed_.wait(lock, [this] { return order_.nextReady() || ended(); });
  std::optional<std::vector<segment>> next = order_.takeNext();
  changed_.notify_all();
  return next;
}

// Done: every range delivered, or stopped with no worker left to finish one.
bool workerPool::ended() const {
  return (rangesEnded_ && order_.allDelivered()) || (stopping_ && running_ == 0);
}

}  // namespace

workersPlan planForJobs(int jobs, const std::vector<digestAlgorithm>& algorithms) {
  workersPlan plan;
  int cores = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
  plan.workers = std::min(jobs > 0 ? jobs : cores, kMaxWorkers);
  for (digestAlgorithm a : algorithms) plan.lanes = std::max(plan.lanes, preferredLanes(a));
  int64_t share = kBufferBudget / (plan.workers * plan.lanes) / kMinLaneBlock * kMinLaneBlock;
  plan.laneBlockSize = std::clamp(share, kMinLaneBlock, kReadBlockSize);
  plan.window = kWindowPerLane * plan.workers * plan.lanes;
  return plan;
}

std::vector<chanPtr<segment>> hashSegmentsInParallel(taskGroup& tasks, inputFile& input,
                                                     const std::vector<digestAlgorithm>& algorithms,
                                                     const workersPlan& plan,
                                                     chanPtr<readRange> in, progressFunc progress,
                                                     failFunc onFailure) {
  auto pool = std::make_shared<workerPool>(input, algorithms, plan, std::move(progress),
                                           std::move(onFailure));
  tasks.start([pool, in] { pool->takeRanges(*in); });
  for (int i = 0; i < plan.workers; i++) tasks.start([pool] { pool->work(); });
  tasks.start([pool] { pool->deliver(); });
  return pool->outputs();
}
