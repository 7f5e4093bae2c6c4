// The calc command: one pass over the input writes one segment hash file per
// digest algorithm (with --whole, digests the whole image as well). Each
// file is written under its partial name; the caller gives it its finished
// name once the run has succeeded and its record is written, so a file
// under a finished name is always complete. A failed or interrupted run leaves the
// partial files, holding whole lines only, and says so in its error line.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "run/case_log.h"
#include "run/command_args.h"
#include "run/command_error.h"
#include "run/explain_step.h"
#include "run/read_tally.h"
#include "engine/segment.h"
#include "run/whole_image.h"
#include "engine/whole_digest.h"

struct calcResult {
  std::vector<std::string> outputs;  // the segment hash files' finished names
  std::vector<std::string> written;  // the same files under their partial names
  std::vector<wholeDigest> wholes;   // one per algorithm with --whole
  // With --bad-sectors=zero: the map written and the sectors it lists.
  std::string unreadableFile;
  std::string unreadableWritten;  // the map under its partial name
  std::vector<sectorRun> unreadable;
  // With --blocks: the block map's finished and partial names.
  std::string blockMapFile;
  std::string blockMapWritten;
  std::vector<storedCheck> stored;   // the container's digests against them
  std::vector<storedUncompared> uncompared;  // the container's digests not checked
  explainOutcome explained;  // with --explain; its file name empty when none was written
  readFigures read;          // what this run read, and how fast
  int64_t streamedSize = -1;  // acquire -: the bytes standard input delivered, once it ended
  imageOutcome image;        // acquire: the image written and its read-back
  // Ends the progress line with the run's summary, once it is published.
  std::function<void()> showSummary;
};

// The line after the report of an interrupted run that --resume can go on
// with.
inline constexpr const char* kResumeNote =
    "To continue this run from its partial hash files, run the same command again with --resume.";

// The exit code of a calc run that completed with sectors read as zeros:
// its hash files are not those of the medium's every byte.
constexpr int kUnreadableExitCode = 3;

// The most segments an exit code counts; 255 is kept for fatal reports.
inline constexpr int64_t kMostCountedSegments = 254;

// 0, or kUnreadableExitCode when sectors were read as zeros; an acquisition
// whose image read back differing counts its differing segments instead.
inline int calcExitCode(const calcResult& r) {
  if (r.image.differing > 0) {
    return static_cast<int>(r.image.differing < kMostCountedSegments ? r.image.differing : kMostCountedSegments);
  }
  return r.unreadable.empty() ? 0 : kUnreadableExitCode;
}

// Fills *result with the finished names of the segment hash files written;
// a failure comes back for the report, once every task has ended. A
// resumed run records in log, if given, where it resumed.
commandStatus calc(calcArgs& args, bool showProgress, calcResult* result, caseLog* log = nullptr);
