// The two tasks of the calc pipeline that belong to the command itself: the
// range producer and the segment hash file writer.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "base/channel.h"
#include "base/files.h"
#include "base/first_error.h"
#include "base/tasks.h"
#include "commands/resume.h"
#include "engine/segment.h"
#include "results/seal.h"

// Sends contiguous ranges of segmentSize bytes covering [from, fileSize),
// the last one possibly shorter, then closes the channel; from is a
// segment's start. Stops early once errs holds a failure.
chanPtr<readRange> produceReadRanges(taskGroup& tasks, const firstError& errs, int64_t segmentSize,
                                     int64_t fileSize, int64_t from = 0);

// For an input whose size is known only at its end: ranges of segmentSize
// bytes from 0 on, until ended() says the input has ended (the reader
// delivers the last range up to its last byte and nothing of the ranges
// after it) or errs holds a failure.
chanPtr<readRange> produceStreamRanges(taskGroup& tasks, const firstError& errs, int64_t segmentSize,
                                       std::function<bool()> ended);

// Writes one flushed line per segment received to output until the channel
// closes: every segment finished before a failure elsewhere is written. A
// failed write cuts the file back to its last whole line and is recorded in
// errs; the segments still coming are then taken and dropped. output and
// errs must outlive the task. A resumed run's writer first compares the
// first segment with the kept line (resume.h), and writes nothing if it
// differs. With seal, every line written is sealed after it (a failure to
// seal it ends the run as a failed write does); seal must outlive the task.
void writeFile(taskGroup& tasks, firstError& errs, outputFile& output, chanPtr<segment> in,
               resumeCheck resumed = {}, lineSeal* seal = nullptr);

// Passes the segments on unchanged and gathers the unreadable sectors they
// list into runs, in order, merged where adjacent. runs must outlive the
// task.
chanPtr<segment> gatherUnreadable(taskGroup& tasks, chanPtr<segment> in, std::vector<sectorRun>& runs);
