// The map of unreadable sectors that calc writes with --bad-sectors=zero
// (Unreadable-<image>.csv): one line "startLba,endLba" per run of sectors
// read as zeros, in order, adjacent runs merged, each ended by CR LF; no
// line at all when every sector was read. And the texts that name runs.
#pragma once

#include <string>
#include <vector>

#include "base/error.h"
#include "base/files.h"
#include "engine/segment.h"

// Writes every run and flushes; the first failure is returned.
Error writeUnreadableMap(outputFile& out, const std::vector<sectorRun>& runs);

// "1000-1003, 2000": a run of one sector is its number alone.
std::string sectorRunsText(const std::vector<sectorRun>& runs);

// The summary line of calc: "Unreadable sectors: N in M ranges, read as
// zeros; listed in FILE".
std::string unreadableSummary(const std::vector<sectorRun>& runs, const std::string& mapName);

// verify's diff file line for a listed segment that holds unreadable
// sectors: "Segment FIRST,LAST not verified: unreadable sectors RUNS".
std::string unreadableSegmentText(int64_t startLba, int64_t endLba, const std::vector<sectorRun>& runs);
