// The comparer of verify: pairs every expected segment with the next
// computed one and writes differences and unusable lines to the diff file.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/channel.h"
#include "base/files.h"
#include "base/first_error.h"
#include "engine/segment.h"
#include "results/segment_line.h"

struct compareResult {
  int64_t judged = 0;  // lines of the hash file compared or found unusable
  int64_t diffs = 0;
  int64_t errors = 0;
  // Listed segments that held sectors read as zeros, whatever their digest;
  // written as error lines and not counted in diffs.
  int64_t unreadableSegments = 0;
  std::vector<sectorRun> unreadable;  // all of them, in order
  // With keepRanges: the sectors of the differing segments, adjacent ones joined.
  std::vector<sectorRange> differing;
  // The computed segments that differ or hold sectors read as zeros, when
  // they carry block digests: what a block map narrows.
  std::vector<segment> narrowed;
};

// Once the computed segments end early because errs holds a failure, or a
// failure here (the diff file, a segment out of step) is recorded in errs,
// the segments left on both channels are taken unread, and the result
// counts so far. With keepRanges the sectors of the differing segments are
// kept too.
// Told of every line of the hash file as it is judged: the expected segment
// and the computed one, or nullptr for an unusable line.
using judgedFunc = std::function<void(const segment& expected, const segment* computed)>;

// The diff lines go to diffs; a failed write leaves whole lines only.
// keepRanges keeps the differing ranges for --explain.
compareResult verifySegments(outputFile& diffs, chanPtr<segment> calculatorChan, chanPtr<segment> fileChan,
                             firstError& errs, const judgedFunc& judged = nullptr, bool keepRanges = false);
