// The compare command: two hash files of one image set against each other,
// range by range, without reading the image; what differs, what only one
// lists and what they cut differently go to a diff file (under its partial
// name; the caller publishes it).
#pragma once

#include <functional>
#include <string>

#include "results/range_comparison.h"
#include "run/command_args.h"
#include "run/command_error.h"

struct hashCompareResult {
  comparisonCounts counts;
  std::string algorithm;
  // Prints the run's summary, once its diff file is published.
  std::function<void()> showSummary;
};

commandStatus compareHashFiles(compareArgs& args, hashCompareResult* result);

// Counts what could not be called the same: differing ranges, ranges only
// one file lists, stretches cut differently and unusable lines; 255 is
// kept for fatal reports.
inline int compareExitCode(const hashCompareResult& r) {
  int64_t n = r.counts.notSame();
  return static_cast<int>(n < 254 ? n : 254);
}
