#include "engine/segment_workers.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "base/interruption.h"
#include "engine/block_digests.h"
#include "engine/lane_hasher.h"
#include "engine/segment_order.h"
#include "engine/worker_lane.h"

namespace {

struct worker {
  std::vector<workerLane> lanes;
  std::vector<std::unique_ptr<laneHasher>> hashers;  // one per algorithm
  std::vector<blockDigester> blocks;                 // one per lane, with block digests
  bool held = false;     // has begun a range
  bool holding = false;  // has a range now (as the pool last counted)
  bool stepped = false;  // has read once
  bool goesOn = false;   // has seen the first round end
};

class workerPool {
 public:
  workerPool(firstError& errs, inputFile& input, std::vector<digestAlgorithm> algorithms, workersPlan plan,
             progressFunc progress);
  const std::vector<chanPtr<segment>>& outputs() const { return out_; }
  void takeRanges(channel<readRange>& in);
  void work();
  void deliver();

 private:
  worker makeWorker() const;
  bool fillLanes(worker& w);
  bool step(worker& w);
  bool handedBack() const { return plan_.turns && plan_.turns->handBack.load(std::memory_order_acquire); }
  void holding(worker& w, bool holds);
  void awaitFirstRound(worker& w);
  void steppedOnce(worker& w);
  void openRoundIfDue();
  bool wanted(const workerLane& l) const;
  bool mayBegin(const rangeJob& job) const;
  bool stopping() const { return cutoff_.load() != kNoCutoff; }
  void stopFrom(int64_t seq);
  bool finishLanes(worker& w);
  void fail(int64_t seq, const Error& err);
  void failAll(const Error& err);
  void halt();
  void report(int64_t n);
  bool nextInOrder(std::vector<std::vector<segment>>* next);
  void wakeAll();
  bool ended() const;
  Error outcome();
  Error sizeHeld();

  firstError& errs_;
  inputFile& input_;
  const std::vector<digestAlgorithm> algorithms_;
  const workersPlan plan_;
  std::vector<chanPtr<segment>> out_;

  std::mutex mu_;  // guards everything below, up to the progress lock
  // Each side waits on its own: many small ranges wake only whom they concern.
  std::condition_variable toWork_;     // workers: ranges pending, or the end
  std::condition_variable toDeliver_;  // delivery: the next range finished, or the end
  std::condition_variable toTake_;     // the range taker: room in the window, or a stop
  std::condition_variable toGoOn_;     // a trial's workers: every first read made
  segmentOrder order_;
  std::deque<rangeJob> pending_;
  // A range is begun no further than reach_ ranges past the first one not
  // yet hashed: a round of ranges (one per lane) in hand and one more for
  // the workers that finish theirs before a slower one. However slow one
  // range is, the others are never more than that ahead of it: what the
  // run hashed reaches the files within two rounds, and a run stopped at
  // any point keeps all but those. (With one round only, the workers wait
  // for the slowest of them at every round.)
  static constexpr int64_t kRoundsBegun = 2;
  const int64_t reach_;
  bool rangesEnded_ = false;
  int running_;
  int idle_ = 0;  // workers waiting for a range
  int holding_ = 0;  // workers with a range
  Error failure_;
  int64_t failedSeq_ = 0;
  // A trial's first round: a worker that has read once reads again only
  // once every worker that has begun a range has read once too, and no
  // other worker can begin one now (openRoundIfDue). By then the run has
  // seen every first read and may have taken the ranges back, so that on
  // a disk that seeks the trial costs one move out and one back, not a
  // move at every read while the answer comes.
  bool roundOpen_;
  int held_ = 0;
  int stepped_ = 0;
  // Ranges from this one on are no longer read, nor any handed out: those
  // after a failed one, or all of them once the run stops.
  static constexpr int64_t kNoCutoff = std::numeric_limits<int64_t>::max();
  std::atomic<int64_t> cutoff_{kNoCutoff};

  // A trial's first reads are made one after another, so that storage
  // that splits a read into several requests does not serve them
  // interleaved, paying a move between each, before the run has seen one.
  std::mutex firstReadMu_;
  std::mutex progressMu_;  // the progress display takes one caller at a time
  progressFunc progress_;
};

workerPool::workerPool(firstError& errs, inputFile& input, std::vector<digestAlgorithm> algorithms,
                       workersPlan plan, progressFunc progress)
    : errs_(errs),
      input_(input),
      algorithms_(std::move(algorithms)),
      plan_(plan),
      order_(plan.window),
      reach_(kRoundsBegun * plan.workers * plan.lanes),
      running_(plan.workers),
      roundOpen_(plan.turns == nullptr),
      progress_(std::move(progress)) {
  for (size_t i = 0; i < algorithms_.size(); i++) out_.push_back(makeChannel<segment>(kLineQueue));
}

// Hands ranges out no further than the window allows, taking every range
// already waiting in one go. After a failure it drains the rest, so that
// the producer can end.
void workerPool::takeRanges(channel<readRange>& in) {
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mu_);
      toTake_.wait(lock, [this] { return order_.mayHandOut() || stopping(); });
    }
    std::optional<readRange> range = in.receive();
    std::lock_guard<std::mutex> lock(mu_);
    if (!range) {
      rangesEnded_ = true;
      openRoundIfDue();
      wakeAll();
      return;
    }
    size_t taken = 0;
    while (range) {
      if (!stopping()) {
        pending_.push_back(rangeJob{order_.handOut(), *range});
        taken++;
        if (!order_.mayHandOut()) break;
      }
      range = in.tryReceive();
    }
    openRoundIfDue();
    if (taken >= static_cast<size_t>(plan_.workers)) {
      toWork_.notify_all();
    } else {
      for (size_t i = 0; i < taken; i++) toWork_.notify_one();
    }
  }
}

void workerPool::work() {
  worker w = makeWorker();
  while (fillLanes(w) && step(w)) {
  }
  std::lock_guard<std::mutex> lock(mu_);
  running_--;
  toDeliver_.notify_one();
}

worker workerPool::makeWorker() const {
  worker w;
  for (int i = 0; i < plan_.lanes; i++) w.lanes.emplace_back(plan_);
  for (digestAlgorithm a : algorithms_) w.hashers.push_back(newLaneHasher(a, plan_.lanes));
  for (int i = 0; plan_.blockSize > 0 && i < plan_.lanes; i++) w.blocks.emplace_back(plan_.blockSize);
  return w;
}

// Gives every idle lane a pending range that may begin; waits only while
// no lane has one. A worker that has a range takes another only while more
// are pending than there are workers without one, so that a few ranges go
// to as many workers (each then hashes at a single stream's speed) rather
// than into the lanes of one. After a failure no range is handed out, but
// the lanes of earlier ranges read on: the failure reported is the first in
// the image, as with one reader. False once the work is over or the run
// stops.
bool workerPool::fillLanes(worker& w) {
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    if (errs_.failed()) stopFrom(0);
    bool active = false;
    for (workerLane& l : w.lanes) {
      if (l.job && !wanted(l)) l.clear();
      active = active || l.job.has_value();
    }
    holding(w, active);
    for (workerLane& l : w.lanes) {
      if (l.job) continue;
      if (pending_.empty() || !mayBegin(pending_.front())) break;
      if (active && static_cast<int64_t>(pending_.size()) <= plan_.workers - holding_) break;
      l.job = pending_.front();
      pending_.pop_front();
      active = true;
      holding(w, true);
      if (!w.held) held_++;
      w.held = true;
      openRoundIfDue();
    }
    if (active) return true;
    if ((rangesEnded_ && pending_.empty()) || stopping()) return false;
    idle_++;
    toWork_.wait(lock);
    idle_--;
  }
}

// Under mu_: whether w has a range now.
void workerPool::holding(worker& w, bool holds) {
  if (holds == w.holding) return;
  w.holding = holds;
  holding_ += holds ? 1 : -1;
}

// An interruption or another stage's failure is seen within one block.
bool workerPool::step(worker& w) {
  if (w.stepped && !w.goesOn) awaitFirstRound(w);
  if (errs_.failed() || handedBack()) {
    halt();
    return false;
  }
  if (interruptionRequested()) {
    failAll(std::string(kInterrupted));
    return false;
  }
  std::vector<std::span<const uint8_t>> blocks(w.lanes.size());
  int64_t total = 0;
  int64_t most = plan_.turns ? plan_.turns->sideBySideRead : 0;
  std::unique_lock<std::mutex> firstRead(firstReadMu_, std::defer_lock);
  if (plan_.turns && !w.stepped) {
    firstRead.lock();
    if (handedBack()) {
      halt();
      return false;
    }
  }
  for (size_t i = 0; i < w.lanes.size(); i++) {
    workerLane& l = w.lanes[i];
    if (l.job && !wanted(l)) l.clear();
    if (!l.job) continue;
    if (Error err = l.readNext(input_, most)) {
      fail(l.job->seq, err);
      l.clear();
      continue;
    }
    blocks[i] = l.block();
    total += static_cast<int64_t>(l.block().size());
  }
  if (total > 0) report(total);
  if (firstRead.owns_lock()) firstRead.unlock();
  for (std::unique_ptr<laneHasher>& h : w.hashers) {
    if (Error err = h->update(blocks)) {
      failAll(err);
      return false;
    }
  }
  for (size_t i = 0; i < w.blocks.size(); i++) w.blocks[i].add(blocks[i]);
  for (workerLane& l : w.lanes) {
    if (l.job) l.advance();
  }
  if (!w.stepped) steppedOnce(w);
  return finishLanes(w);
}

// Waits for the first round to end; a stop, a failure elsewhere or an
// interruption (which notify no one here) end the wait too.
void workerPool::awaitFirstRound(worker& w) {
  std::unique_lock<std::mutex> lock(mu_);
  while (!roundOpen_ && !stopping() && !errs_.failed() && !handedBack() && !interruptionRequested()) {
    toGoOn_.wait_for(lock, std::chrono::milliseconds(2));
  }
  w.goesOn = true;
}

void workerPool::steppedOnce(worker& w) {
  std::lock_guard<std::mutex> lock(mu_);
  w.stepped = true;
  stepped_++;
  openRoundIfDue();
}

// Under mu_. The round is over once every worker that has begun a range
// has read once, and every worker has a range or no more can come now
// (the ranges have ended, or the window is full until a delivery).
void workerPool::openRoundIfDue() {
  if (roundOpen_ || stepped_ < held_) return;
  bool allHold = held_ >= plan_.workers;
  if (!allHold && !(pending_.empty() && (rangesEnded_ || !order_.mayHandOut()))) return;
  roundOpen_ = true;
  toGoOn_.notify_all();
}

bool workerPool::wanted(const workerLane& l) const {
  return l.job->seq < cutoff_.load(std::memory_order_acquire);
}

// Under mu_.
bool workerPool::mayBegin(const rangeJob& job) const {
  return job.seq < cutoff_.load() && job.seq < order_.hashed() + reach_;
}

// The lanes whose ranges have ended hand their segments over together. A
// range that delivered no byte gives no segment, as in the sequential
// pipeline. False when a digest could not be finished: the run fails there.
bool workerPool::finishLanes(worker& w) {
  std::vector<std::pair<int64_t, std::vector<segment>>> finished;
  for (size_t i = 0; i < w.lanes.size(); i++) {
    workerLane& l = w.lanes[i];
    if (!l.job || !l.ended()) continue;
    std::vector<segment> segments;
    std::vector<uint64_t> blocks = w.blocks.empty() ? std::vector<uint64_t>{} : w.blocks[i].finish();
    for (std::unique_ptr<laneHasher>& h : w.hashers) {
      std::vector<uint8_t> digest;
      if (Error err = h->finish(static_cast<int>(i), &digest)) {
        failAll(err);
        return false;
      }
      if (l.done() > 0) {
        segments.push_back(segment{l.job->range.start, l.done(), std::move(digest), {}, l.unreadable()});
        if (segments.size() == 1) segments[0].blocks = std::move(blocks);
      }
    }
    finished.emplace_back(l.job->seq, std::move(segments));
    l.clear();
  }
  if (finished.empty()) return true;
  std::lock_guard<std::mutex> lock(mu_);
  int64_t hashed = order_.hashed();
  for (auto& [seq, segments] : finished) order_.finish(seq, std::move(segments));
  toDeliver_.notify_one();
  // Idle workers wait for the ranges that may begin now: with ranges
  // pending, nothing else keeps them.
  if (idle_ > 0 && order_.hashed() > hashed && !pending_.empty()) toWork_.notify_all();
  return true;
}

// The failure of the earliest range is the one reported; the ranges after
// it are not read on.
void workerPool::fail(int64_t seq, const Error& err) {
  std::lock_guard<std::mutex> lock(mu_);
  if (!failure_ || seq < failedSeq_) {
    failure_ = err;
    failedSeq_ = seq;
  }
  stopFrom(seq);
}

// A failure of the whole run (an interruption, a digest engine's): every
// lane stops.
void workerPool::failAll(const Error& err) { fail(0, err); }

// Another stage failed: its error is the run's, the workers only stop.
void workerPool::halt() {
  std::lock_guard<std::mutex> lock(mu_);
  stopFrom(0);
}

// Under mu_: no range from seq on is read or handed out any more.
void workerPool::stopFrom(int64_t seq) {
  if (seq >= cutoff_.load()) return;
  cutoff_.store(seq, std::memory_order_release);
  wakeAll();
}

// Under mu_.
void workerPool::wakeAll() {
  toWork_.notify_all();
  toDeliver_.notify_all();
  toTake_.notify_all();
}

void workerPool::report(int64_t n) {
  if (!progress_) return;
  std::lock_guard<std::mutex> lock(progressMu_);
  progress_(n);
}

// Segments leave outside the lock: a slow receiver holds back delivery only,
// and the workers up to the window.
void workerPool::deliver() {
  std::vector<std::vector<segment>> next;
  while (nextInOrder(&next)) {
    for (std::vector<segment>& segments : next) {
      for (size_t i = 0; i < segments.size(); i++) out_[i]->send(std::move(segments[i]));
    }
    next.clear();
  }
  errs_.check(outcome());
  for (const chanPtr<segment>& out : out_) out->close();
}

// The failure of a worker, or for a run that read every range, a change of
// the input's size.
Error workerPool::outcome() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (failure_ || stopping()) return failure_;
  }
  if (plan_.inputSize == kAnySize || errs_.failed()) return std::nullopt;
  return sizeHeld();
}

// As the sequential reader checks it: the size the system reports now, and
// no byte after the end the input had at the start.
Error workerPool::sizeHeld() {
  statResult st = input_.Stat();
  if (st.err) return st.err;
  if (st.status.size != plan_.inputSize) return sizeChangedError(plan_.inputSize, st.status.size);
  uint8_t beyond = 0;
  readResult r = input_.ReadAt(plan_.inputSize, std::span<uint8_t>(&beyond, 1));
  if (r.err) return readErrorAt(*r.err, input_.Name(), plan_.inputSize);
  if (r.n > 0) return sizeChangedError(plan_.inputSize, plan_.inputSize + r.n);
  return std::nullopt;
}

// Every range that is next in order, in one go; false at the end.
bool workerPool::nextInOrder(std::vector<std::vector<segment>>* next) {
  std::unique_lock<std::mutex> lock(mu_);
  toDeliver_.wait(lock, [this] { return order_.nextReady() || ended(); });
  while (std::optional<std::vector<segment>> ready = order_.takeNext()) next->push_back(std::move(*ready));
  if (next->empty()) return false;
  toTake_.notify_one();
  return true;
}

// Done: every range delivered, or stopped with no worker left to finish one.
bool workerPool::ended() const {
  return (rangesEnded_ && order_.allDelivered()) || (stopping() && running_ == 0);
}

}  // namespace

std::vector<chanPtr<segment>> hashSegmentsInParallel(taskGroup& tasks, firstError& errs, inputFile& input,
                                                     const std::vector<digestAlgorithm>& algorithms,
                                                     const workersPlan& plan,
                                                     chanPtr<readRange> in, progressFunc progress) {
  auto pool = std::make_shared<workerPool>(errs, input, algorithms, plan, std::move(progress));
  tasks.start([pool, in] { pool->takeRanges(*in); });
  for (int i = 0; i < plan.workers; i++) tasks.start([pool] { pool->work(); });
  tasks.start([pool] { pool->deliver(); });
  return pool->outputs();
}
