// The measurement --jobs auto takes where the storage's own answer says
// little: the run's first stretch of ranges is read by one reader, the next
// stretch by the parallel workers (one range each, in large reads), and
// the rest by whichever was faster (the workers as --jobs 8 has them, or
// one per core where there are fewer cores; on a loop device as they were
// measured). Side by side the workers read an eighth of a stretch at a
// time (at least 256 KiB, at most their 2 to 8 MiB), and are watched as
// they go: once each has read once, where they read at less than half the
// one reader's rate the one reader wins there and then: they give their
// ranges back, and it reads them again from their start, in order; so a
// disk that seeks pays for a few reads, not for the stretch.
// Every byte of both stretches is hashed as part of the run, so the
// measurement costs nothing where parallel wins, and the two stretches are
// different bytes, so neither is served by what the other left in the page
// cache. The segments come in range order, the same bytes whichever wins.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/channel.h"
#include "base/files.h"
#include "base/first_error.h"
#include "base/tasks.h"
#include "engine/hash_registry.h"
#include "engine/reader.h"
#include "engine/segment.h"

// The jobs value that asks for the measurement (the workers: one per core).
constexpr int kMeasuredJobs = -2;

// Each stretch holds at least this many bytes of ranges (and the parallel
// one at least two ranges, within four times as many); a sixteenth of a
// smaller image, so that most of it is read by the faster.
constexpr int64_t kProbeBytes = 16 * 1024 * 1024;
int64_t probeStretchFor(int64_t imageSize);

using stopwatch = std::function<std::chrono::steady_clock::time_point()>;

struct probeFigures {
  int64_t sequentialBytes = 0;
  double sequentialSeconds = 0;
  int64_t parallelBytes = 0;
  double parallelSeconds = 0;
};

// Storage, as the measured answer names it ("loop0 over vda"), whose
// reads at many offsets at once are served one after another through its
// backing file: a loop device, which reads slower with many small reads
// than with a few large ones.
bool readsFewAtOnce(const std::string& measuredAt);

// Parallel only when it read faster than the one reader; a tie stays with
// the one reader, as the system said the storage seeks.
bool parallelFaster(const probeFigures& f);

// The workers read at less than half the one reader's rate: decided as
// soon as every worker has read once, without waiting for the stretch's
// end.
bool sequentialClearlyFaster(const probeFigures& f);

// What the probe found; read once the run's tasks have ended.
struct jobsProbe {
  stopwatch clock = [] { return std::chrono::steady_clock::now(); };  // the seam tests set
  int64_t stretchBytes = kProbeBytes;
  int64_t blockSize = 0;  // > 0: block digests in the first algorithm's segments, as without a probe
  bool measured = false;  // both stretches were read, and figures holds them
  bool parallel = false;  // the rest was read by the workers
  int workers = 1;        // the workers that read the rest where parallel won
  // The rest too one range per worker, in the large reads of the workers'
  // stretch (a loop device: readsFewAtOnce).
  bool oneRangePerWorker = false;
  probeFigures figures;
};

// "8 (auto: measured 5.9 GB/s parallel against 1.1 GB/s sequential on
// vda)", or where the run ended before both stretches were read, "1 (auto:
// rotational vda, read by one reader: too short to measure)".
std::string probeLogText(const jobsProbe& probe, const std::string& where, const std::string& why);

// The rate as the case log gives it: "1.1 GB/s", "950 MB/s".
std::string rateText(int64_t bytes, double seconds);

// Starts the probe in tasks; as hashRanges for the other jobs values.
// probe must outlive the tasks.
std::vector<chanPtr<segment>> hashRangesMeasured(taskGroup& tasks, firstError& errs, inputFile& input,
                                                 const std::vector<hashContainer>& containers,
                                                 chanPtr<readRange> ranges, progressFunc progress,
                                                 int64_t inputSize, badSectorPolicy badSectors,
                                                 jobsProbe& probe);
