#include "engine/jobs_probe.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <memory>

#include "base/cores.h"
#include "base/strings.h"
#include "engine/hasher.h"
#include "engine/lane_buffer.h"
#include "engine/segment_workers.h"
#include "engine/workers_plan.h"

namespace {

// How many ranges one stretch takes from the run's: at least least bytes
// and ranges, and no more once it holds most bytes.
struct stretch {
  int64_t bytes = 0;
  int64_t ranges = 0;
  int64_t most = INT64_MAX;
};

// What a stretch read: the bytes (as progress counted them) and whether
// the run's ranges ended within it.
struct stretchRead {
  int64_t bytes = 0;
  bool rangesEnded = false;
  double seconds = 0;
  std::vector<readRange> fed;              // the ranges it was given
  std::vector<int64_t> delivered;          // the starts of the segments it passed on
};

// Side by side, the workers' stretch reads an eighth of a stretch at a
// time, so that on a small image their first reads, all the measurement a
// disk that seeks pays for, are a small share of it; within the plan's
// size, and at least kLeastTrialRead, whole sectors.
constexpr int64_t kLeastTrialRead = 256 * 1024;

int64_t trialRead(const workersPlan& plan, int64_t stretchBytes) {
  int64_t wanted = std::max(kLeastTrialRead, stretchBytes / 8);
  wanted = (wanted + plan.unit - 1) / plan.unit * plan.unit;
  return std::min(plan.laneBlockSize, wanted);
}

// The workers that read the rest of a run they won. The storage measured
// is a virtual disk, a loop or mapped device, FUSE or a network: on a
// virtio disk and a loop device over a file on it, 8 workers of 16 lanes
// (reads of 64 KiB) read faster than one per core of 15 (reads of 32 KiB;
// twice as slow on the loop device) and than one range per worker in
// reads of 2 MiB (half again as slow on the virtio disk), which a loop
// device reads fastest.
constexpr int kMostWonWorkers = 8;

using pipelineStart = std::function<std::vector<chanPtr<segment>>(taskGroup&, chanPtr<readRange>)>;

class prober {
 public:
  prober(firstError& errs, inputFile& input, const std::vector<hashContainer>& containers, progressFunc progress,
         int64_t inputSize, badSectorPolicy badSectors, jobsProbe& probe)
      : errs_(errs), input_(input), containers_(containers), progress_(std::move(progress)),
        inputSize_(inputSize), badSectors_(badSectors), probe_(probe) {
    for (const hashContainer& c : containers_) {
      algorithms_.push_back(c.algorithm);
      out_.push_back(makeChannel<segment>());
    }
    trial_ = planForSeekingStorage(kMeasuredJobs, algorithms_, readUnit(input_));
    won_ = probe.oneRangePerWorker ? trial_
                                   : planForJobs(std::min(kMostWonWorkers, platform::usableCores()), algorithms_,
                                                 readUnit(input_), input_.ReadingSetsThePace());
    for (workersPlan* p : {&trial_, &won_}) {
      p->inputSize = inputSize_;
      p->badSectors = badSectors_;
      p->blockSize = probe.blockSize;
    }
    trial_.turns = std::make_shared<readTurns>();
    trial_.turns->sideBySideRead = trialRead(trial_, probe.stretchBytes);
    probe.workers = won_.workers;
  }

  const std::vector<chanPtr<segment>>& outputs() const { return out_; }
  void run(channel<readRange>& in);

 private:
  stretchRead read(channel<readRange>& in, const stretch& limit, const pipelineStart& start,
                   const std::vector<readRange>& first = {});
  std::vector<chanPtr<segment>> sequential(taskGroup& tasks, chanPtr<readRange> ranges);
  std::vector<chanPtr<segment>> parallel(taskGroup& tasks, chanPtr<readRange> ranges, const workersPlan& plan,
                                         bool trial);
  progressFunc counted(bool trial = false);
  // Takes back bytes counted as read whose segments are read again.
  void uncount(int64_t bytes);
  void watchTrial(int64_t read);

  firstError& errs_;
  inputFile& input_;
  std::vector<hashContainer> containers_;
  progressFunc progress_;
  int64_t inputSize_;
  badSectorPolicy badSectors_;
  jobsProbe& probe_;
  std::vector<digestAlgorithm> algorithms_;
  std::vector<chanPtr<segment>> out_;
  // The workers read one range each, in large blocks, so that a seek costs
  // a small share of a read; once they have read faster, the rest is read
  // by one worker per core up to kMostWonWorkers, each with its lanes; on
  // a loop device, by the plan measured.
  workersPlan trial_;
  workersPlan won_;
  std::atomic<int64_t> read_{0};
  std::chrono::steady_clock::time_point lastTick_;  // the end of the stretch before
  // The workers' stretch as it goes (its reads are counted one at a time):
  // the one reader's figures, the bytes read before it, its ranges fed so
  // far, its reads, and whether the one reader was found clearly faster.
  probeFigures sequentialRead_;
  int64_t trialFrom_ = 0;
  std::atomic<int64_t> trialRanges_{0};
  int64_t trialReads_ = 0;
  bool decidedEarly_ = false;
};

// Takes ranges for one stretch, first those given back by the stretch
// before, then from in; the stretch's own channel is closed after its
// last. fedRanges counts them as they go.
stretchRead feed(channel<readRange>& in, const std::vector<readRange>& first, channel<readRange>& out,
                 const stretch& limit, std::atomic<int64_t>& fedRanges) {
  stretchRead fed;
  int64_t n = 0;
  while ((fed.bytes < limit.bytes || n < limit.ranges) && fed.bytes < limit.most) {
    std::optional<readRange> r = static_cast<size_t>(n) < first.size() ? first[n] : in.receive();
    if (!r) {
      fed.rangesEnded = true;
      break;
    }
    fed.bytes += r->length;
    n++;
    fedRanges.store(n, std::memory_order_relaxed);
    fed.fed.push_back(*r);
    out.send(*r);
  }
  out.close();
  return fed;
}

// The ranges of a stretch whose segments it did not pass on: those after
// the last one it did (a range of no byte gives no segment).
std::vector<readRange> notDelivered(const stretchRead& got) {
  size_t next = 0;
  for (int64_t start : got.delivered) {
    while (next < got.fed.size() && got.fed[next].start != start) next++;
    if (next < got.fed.size()) next++;
  }
  return {got.fed.begin() + static_cast<std::ptrdiff_t>(std::min(next, got.fed.size())), got.fed.end()};
}

// The bytes of the segments a stretch passed on.
int64_t deliveredBytes(const stretchRead& got) {
  int64_t bytes = 0;
  for (const readRange& r : got.fed)
    if (std::find(got.delivered.begin(), got.delivered.end(), r.start) != got.delivered.end()) bytes += r.length;
  return bytes;
}

void prober::uncount(int64_t bytes) {
  if (bytes <= 0) return;
  read_.fetch_sub(bytes, std::memory_order_relaxed);
  if (progress_) progress_(-bytes);
}

// The workers' reads are counted one at a time (the pool reports each
// worker's step under a lock of its own), so that the stretch can be
// watched as it goes.
progressFunc prober::counted(bool trial) {
  return [this, trial](int64_t n) {
    int64_t read = read_.fetch_add(n, std::memory_order_relaxed) + n;
    if (trial) watchTrial(read);
    if (progress_) progress_(n);
  };
}

// Once every worker given a range has read once, at every read: where
// the workers read at less than half the one reader's rate, the one
// reader wins there and then, and the workers give their ranges back for
// it to read from their start.
void prober::watchTrial(int64_t read) {
  trialReads_++;
  int64_t busy = std::min<int64_t>(trial_.workers, trialRanges_.load(std::memory_order_relaxed));
  if (decidedEarly_ || trialReads_ < std::max<int64_t>(busy, 1)) return;
  double seconds = std::chrono::duration<double>(probe_.clock() - lastTick_).count();
  probeFigures sofar = sequentialRead_;
  sofar.parallelBytes = read - trialFrom_;
  sofar.parallelSeconds = seconds;
  if (!sequentialClearlyFaster(sofar)) return;
  probe_.figures = sofar;
  decidedEarly_ = true;
  trial_.turns->handBack.store(true, std::memory_order_release);
}

// The one reader, with a hasher per algorithm, as --jobs 1 reads.
std::vector<chanPtr<segment>> prober::sequential(taskGroup& tasks, chanPtr<readRange> ranges) {
  std::vector<chanPtr<segmentChunk>> chunks = readFile(tasks, errs_, input_, kReadBlockSize,
                                                       static_cast<int>(containers_.size()), ranges, counted(),
                                                       inputSize_, badSectors_);
  std::vector<chanPtr<segment>> made;
  for (size_t i = 0; i < chunks.size(); i++) {
    made.push_back(calculateHash(tasks, errs_, containers_[i], chunks[i], i == 0 ? probe_.blockSize : 0));
  }
  return made;
}

std::vector<chanPtr<segment>> prober::parallel(taskGroup& tasks, chanPtr<readRange> ranges,
                                               const workersPlan& plan, bool trial) {
  return hashSegmentsInParallel(tasks, errs_, input_, algorithms_, plan, ranges, counted(trial));
}

// One stretch read to its end: its ranges fed, its segments passed on in
// order, each algorithm's by a task of its own (the one reader hands every
// block to all hashers in lock-step), timed from the end of the stretch
// before (the clock is read once between two stretches) to the last
// segment passed on.
stretchRead prober::read(channel<readRange>& in, const stretch& limit, const pipelineStart& start,
                         const std::vector<readRange>& first) {
  stretchRead got;
  stretchRead fed;
  int64_t before = read_.load();
  {
    taskGroup tasks;
    chanPtr<readRange> ranges = makeChannel<readRange>();
    std::vector<chanPtr<segment>> made = start(tasks, ranges);
    tasks.start([this, &in, &first, ranges, limit, &fed] { fed = feed(in, first, *ranges, limit, trialRanges_); });
    for (size_t i = 0; i < made.size(); i++) {
      std::vector<int64_t>* starts = i == 0 ? &got.delivered : nullptr;
      tasks.start([from = made[i], to = out_[i], starts] {
        while (std::optional<segment> s = from->receive()) {
          if (starts) starts->push_back(s->start);
          to->send(std::move(*s));
        }
      });
    }
  }
  got.rangesEnded = fed.rangesEnded;
  got.fed = std::move(fed.fed);
  std::chrono::steady_clock::time_point ended = probe_.clock();
  got.seconds = std::chrono::duration<double>(ended - lastTick_).count();
  lastTick_ = ended;
  got.bytes = read_.load() - before;
  return got;
}

void prober::run(channel<readRange>& in) {
  pipelineStart one = [this](taskGroup& t, chanPtr<readRange> r) { return sequential(t, r); };
  pipelineStart trial = [this](taskGroup& t, chanPtr<readRange> r) { return parallel(t, r, trial_, true); };
  pipelineStart many = [this](taskGroup& t, chanPtr<readRange> r) { return parallel(t, r, won_, false); };
  int64_t least = probe_.stretchBytes;
  lastTick_ = probe_.clock();
  stretchRead first = read(in, {least, 1}, one);
  bool ended = first.rangesEnded || errs_.failed();
  std::vector<readRange> handedBack;
  if (!ended) {
    sequentialRead_ = {first.bytes, first.seconds, 0, 0};
    trialFrom_ = read_.load();
    trialRanges_.store(0);
    stretchRead second = read(in, {std::max(least, first.bytes), std::min(2, trial_.workers), 4 * least}, trial);
    if (!decidedEarly_) probe_.figures = {first.bytes, first.seconds, second.bytes, second.seconds};
    probe_.measured = true;
    probe_.parallel = !decidedEarly_ && parallelFaster(probe_.figures);
    // Given back: the one reader reads them again from their start, and
    // what the workers had read of them is no longer counted as read.
    if (decidedEarly_) {
      handedBack = notDelivered(second);
      uncount(second.bytes - deliveredBytes(second));
    }
    ended = (second.rangesEnded && handedBack.empty()) || errs_.failed();
  }
  // The one reader goes on from wherever the workers left the file's
  // position: it is set back to where that reader expects it.
  if (!ended && !probe_.parallel) ended = errs_.check(input_.Seek(0, seekFrom::start).err);
  if (!ended) read(in, {INT64_MAX, 0, INT64_MAX}, probe_.parallel ? many : one, handedBack);
  while (in.receive()) {
  }
  for (const chanPtr<segment>& out : out_) out->close();
}

std::string oneDecimal(double value, const char* unit) {
  return formatString(value < 10 ? "%.1f %s" : "%.0f %s", value, unit);
}

}  // namespace

int64_t probeStretchFor(int64_t imageSize) {
  constexpr int64_t kLeast = 1024 * 1024;
  return std::clamp<int64_t>(imageSize / 16, kLeast, kProbeBytes);
}

bool readsFewAtOnce(const std::string& measuredAt) { return measuredAt.starts_with("loop"); }

bool parallelFaster(const probeFigures& f) {
  // bytes per second compared without dividing: p/ps > s/ss.
  return static_cast<double>(f.parallelBytes) * f.sequentialSeconds >
         static_cast<double>(f.sequentialBytes) * f.parallelSeconds;
}

bool sequentialClearlyFaster(const probeFigures& f) {
  return 2 * static_cast<double>(f.parallelBytes) * f.sequentialSeconds <
         static_cast<double>(f.sequentialBytes) * f.parallelSeconds;
}

std::string rateText(int64_t bytes, double seconds) {
  // A stretch timed at nothing is taken as a microsecond.
  double perSecond = static_cast<double>(bytes) / std::max(seconds, 1e-6);
  if (perSecond >= 1e9) return oneDecimal(perSecond / 1e9, "GB/s");
  return oneDecimal(perSecond / 1e6, "MB/s");
}

std::string probeLogText(const jobsProbe& probe, const std::string& where, const std::string& why) {
  if (!probe.measured) return "1 (auto: " + why + ", read by one reader: too short to measure)";
  const probeFigures& f = probe.figures;
  std::string measured = rateText(f.parallelBytes, f.parallelSeconds) + " parallel against " +
                         rateText(f.sequentialBytes, f.sequentialSeconds) + " sequential on " + where;
  return std::to_string(probe.parallel ? probe.workers : 1) + " (auto: measured " + measured + ")";
}

std::vector<chanPtr<segment>> hashRangesMeasured(taskGroup& tasks, firstError& errs, inputFile& input,
                                                 const std::vector<hashContainer>& containers,
                                                 chanPtr<readRange> ranges, progressFunc progress,
                                                 int64_t inputSize, badSectorPolicy badSectors,
                                                 jobsProbe& probe) {
  auto p = std::make_shared<prober>(errs, input, containers, std::move(progress), inputSize, badSectors, probe);
  tasks.start([p, ranges] { p->run(*ranges); });
  return p->outputs();
}
