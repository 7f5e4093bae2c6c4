// How the segment workers share the work: how many workers, how many
// ranges each hashes side by side, how much each reads a step and how far
// ranges are handed out ahead of delivery; the plan for --jobs keeps all
// read buffers within one budget.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/bad_sectors.h"
#include "engine/chunk_copy.h"
#include "engine/hash_registry.h"
#include "engine/reader.h"

// How the workers of a trial read: side by side, each read is at most
// sideBySideRead (0: the plan's laneBlockSize). Once handBack is set, from
// outside while they run, they give their ranges back: each stops at its
// next block, the ranges finished before the first unfinished one are
// delivered, the others are not, and that is no failure. A run that finds
// one reader the faster has that reader read them again, from their start,
// in order, instead of the workers seeking between them.
struct readTurns {
  int64_t sideBySideRead = 0;
  std::atomic<bool> handBack{false};
};

struct workersPlan {
  int workers = 1;
  int lanes = 1;                       // ranges in flight per worker
  int64_t laneBlockSize = kReadBlockSize;  // bytes read per lane and step
  int64_t window = 4;                  // ranges handed out ahead of delivery
  int64_t inputSize = kAnySize;        // the input's size at the start, if it must hold still
  int64_t unit = 1;                    // reads are widened to this (a device's sector)
  badSectorPolicy badSectors = badSectorPolicy::stop;
  // Given every block as it is read (acquire's image), from the workers'
  // threads at once; none when empty.
  byteSink copy = nullptr;
  int64_t blockSize = 0;               // > 0: block digests in the first algorithm's segments
  std::shared_ptr<readTurns> turns = nullptr;  // none: not a trial

  // All read buffers of the run together.
  int64_t bufferBytes() const;
};

// The plan for --jobs: jobs 0 means one worker per core. Lanes follow the
// algorithms' fastest hashers; read buffers stay within 8 MiB in all, so
// where one buffer per lane would not fit, there are fewer lanes (and at
// the largest sectors fewer workers). unit: readUnit of the input.
// oneLane: the input's reading sets the pace (ReadingSetsThePace), so each
// worker reads one range at a time.
workersPlan planForJobs(int jobs, const std::vector<digestAlgorithm>& algorithms, int64_t unit = 1,
                        bool oneLane = false);

// The plan for several workers on storage that may seek (the one --jobs
// auto measures): one lane per worker and reads of 2 to 8 MiB, so that a
// seek costs a small share of each read, with all read buffers within
// 32 MiB; at most 16 workers, fewer at the largest sectors.
workersPlan planForSeekingStorage(int jobs, const std::vector<digestAlgorithm>& algorithms, int64_t unit = 1);
