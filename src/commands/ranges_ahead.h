// A hash file's ranges read ahead by a task of their own, in batches, so
// that compare reads and parses both files at once while it sets them
// against each other.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

#include "base/channel.h"
#include "base/tasks.h"
#include "results/listed_ranges.h"

class rangesAhead {
 public:
  // Starts reading ranges in tasks; ranges must outlive the task, and the
  // caller calls stop() and then waits for tasks before it looks at the
  // file's failure().
  rangesAhead(taskGroup& tasks, listedRanges& ranges);

  // The next range in the file's order; nullopt at its end.
  std::optional<listedRange> next();
  // Ends the reading early and takes what was read, so that the task ends.
  void stop();

 private:
  using batch = std::vector<listedRange>;
  chanPtr<batch> batches_;
  std::shared_ptr<std::atomic<bool>> stopped_ = std::make_shared<std::atomic<bool>>(false);
  batch current_;
  size_t at_ = 0;
};
