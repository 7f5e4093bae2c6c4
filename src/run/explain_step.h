// --explain: after the ranges are known, what the differing or unreadable
// ranges hit, written to the Explained- file under its partial name; the
// command publishes it with its other outputs.
#pragma once

#include <string>
#include <vector>

#include "base/error.h"
#include "run/command_args.h"
#include "engine/segment.h"
#include "explain/explanation.h"

struct explainOutcome {
  std::string fileName;  // the finished Explained- file; empty when none was written
  std::vector<explanation> lines;
  std::string summary;  // the summary's line that points to the file
  std::string kinds;    // the kinds of change the lines show (explain/change_kinds.h)
};

// Explains ranges (in any order, overlapping or not) of image, imageSize
// bytes long, and writes every line to output's partial file, synced and
// closed. No ranges: no file. label starts the summary line
// ("Changed ranges").
Error explainAndWrite(const explainedOutput& output, inputFile& image, int64_t imageSize,
                     std::vector<sectorRange> ranges, const std::string& label, explainOutcome* outcome);

// The sectors of unreadable runs as ranges.
std::vector<sectorRange> rangesOfRuns(const std::vector<sectorRun>& runs);

// Adds range after ranges, joined with the last one where they touch: the
// differing segments of a run are kept in as few ranges as they make.
void appendRange(std::vector<sectorRange>& ranges, sectorRange range);
