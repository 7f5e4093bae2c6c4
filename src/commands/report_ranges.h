// The ranges a report lists, as the run saw them: calc's segments read back
// from its hash files once they are written, verify's lines as the comparer
// judges them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/error.h"
#include "run/run_reports.h"
#include "engine/segment.h"

// Reads the written hash files in step, one line of each per segment (they
// list the same segments, one algorithm each), and hands every segment with
// its digests to reports.
Error reportHashedRanges(runReports& reports, const std::vector<std::string>& hashFiles,
                         const std::vector<std::string>& algorithms, int64_t imageSize);

// One line of the hash file as verify judged it: expected as the hash file
// reader gave it, the line's number, and computed when its range was read
// (nullptr for an unusable line).
rangeFact judgedRange(const segment& expected, const segment* computed, int64_t line,
                      const std::string& algorithm, int64_t imageSize);
