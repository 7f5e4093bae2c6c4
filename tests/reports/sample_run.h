// Facts and ranges of small calc and verify runs, for the report tests.
#pragma once

#include <cstdint>
#include <vector>

#include "reports/report_facts.h"
#include "reports/report_writer.h"

struct sampleRun {
  runFacts facts;
  std::vector<rangeFact> ranges;
};

// A range of length bytes at offset with the sectors they cover.
rangeFact byteRange(rangeOutcome outcome, int64_t offset, int64_t length);

// calc over size bytes in segments of segmentSize, md5 (and sha1 if two).
sampleRun calcRun(int64_t size, int64_t segmentSize, bool twoAlgorithms = false);

// verify of a 10-segment image of 2 MiB segments: segment 3 differs, line 6
// is unusable, and the last segment is not listed.
sampleRun verifyRun();

// A verify run that used a block map (Blocks-disk.img.blk): the runs of
// changed blocks given, its Changed- file among the outputs, and the kinds
// of change the explanation showed.
void addBlockMap(runFacts& facts, const std::vector<sectorSpan>& changed);

// The facts of an EWF image read with --media: header values as an
// examiner typed them (markup, a terminal's escape, a control character),
// its stored md5 and sha1 with the checks given ("matches", "differs" or
// "not compared", one per stored digest).
void addContainer(runFacts& facts, const std::vector<std::string>& results);

// The report of run, written by writer in full.
void writeReport(reportWriter& writer, const sampleRun& run);
