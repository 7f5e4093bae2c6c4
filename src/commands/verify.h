// The verify command: re-hashes the ranges a segment hash file lists and
// writes every difference and unusable line to the diff file (under its
// partial name; the caller publishes it, empty when nothing differed); with --whole
// it digests the whole image too when the ranges cover it in order.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "commands/changed_blocks.h"
#include "run/command_args.h"
#include "run/read_tally.h"
#include "run/command_error.h"
#include "run/explain_step.h"
#include "engine/bad_sectors.h"
#include "run/whole_image.h"
#include "engine/whole_digest.h"
#include "results/span_union.h"

struct verifyResult {
  int64_t computed = 0;      // listed ranges read and digested
  int64_t diffs = 0;         // of those, the ones whose digest differs
  int64_t errors = 0;        // unusable lines
  int64_t coveredBytes = 0;  // bytes of the image inside a range read
  uncoveredParts uncovered;  // the bytes outside every range read
  bool complete = false;     // --complete: those count as one more segment not verified
  int64_t imageSize = 0;
  std::string algorithm;
  std::string diffsFname;  // the diff file's name once published
  std::string written;     // the same file under its partial name
  std::optional<wholeDigest> whole;
  badSectorPolicy badSectors = badSectorPolicy::stop;
  int64_t unreadableSegments = 0;     // listed ranges that held sectors read as zeros
  std::vector<sectorRun> unreadable;  // those sectors, in order
  explainOutcome explained;  // with --explain; its file name empty when none was written
  std::vector<storedCheck> stored;  // the container's digest against it
  std::vector<storedUncompared> uncompared;  // the container's digests not checked
  // Another tool's file: its digest of the whole image against the one
  // computed (-w), and the ones not checked.
  std::vector<storedCheck> listedWholes;
  std::vector<storedUncompared> listedUncompared;
  readFigures read;                 // what this run read, and how fast
  // With a block map: its name, the Changed- file's finished and partial
  // names, and the changed blocks.
  std::string blockMapFile;
  std::string changedFile;
  std::string changedWritten;
  changedBlocks blocks;
  // Ends the progress line with the run's summary, once it is published.
  std::function<void()> showSummary;
};

// The number of listed segments that did not verify as matching:
// differing segments, segments with unreadable sectors and unusable lines
// of the hash file, and a whole-image digest the hash file lists that
// differs from the image's. A line that could not be checked must never pass for
// verified. With --complete, the bytes that no range covers count as one
// segment more.
inline int64_t notVerified(const verifyResult& r) {
  int64_t wholes = 0;
  for (const storedCheck& c : r.listedWholes) wholes += c.matches() ? 0 : 1;
  return r.diffs + r.unreadableSegments + r.errors + wholes + (r.complete && r.uncovered.any() ? 1 : 0);
}

// Exit codes count segments that did not verify (differing or unusable
// lines); 255 is kept for fatal reports.
inline constexpr int64_t kMaxDiffExitCode = 254;
inline int verifyExitCode(const verifyResult& r) {
  return static_cast<int>(notVerified(r) < kMaxDiffExitCode ? notVerified(r) : kMaxDiffExitCode);
}

// Fills *result; a failure comes back for the report, once every task has
// ended.
commandStatus verify(verifyArgs& args, bool showProgress, verifyResult* result);
