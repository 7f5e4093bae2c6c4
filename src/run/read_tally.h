// The bytes a run reads and the time it takes to read them, for the case
// log's throughput; the progress line and the summary keep their own.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/reader.h"

struct readFigures {
  int64_t bytes = 0;
  int64_t nanoseconds = 0;

  // Whole bytes per second; 0 when no time passed.
  int64_t bytesPerSecond() const;
  // The time in seconds with three decimals, "12.345".
  std::string secondsText() const;
};

class readTally {
 public:
  readTally() : start_(std::chrono::steady_clock::now()) {}
  // inner, counting every byte on its way; the tally must outlive it.
  progressFunc counting(progressFunc inner);
  // The bytes counted and the time since the tally began.
  readFigures figures() const;

 private:
  std::chrono::steady_clock::time_point start_;
  std::atomic<int64_t> bytes_{0};
};
