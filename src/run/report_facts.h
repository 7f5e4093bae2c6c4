// The facts of a run that every report states, gathered from the checked
// command line at the start and from the result at the end.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "run/command_args.h"
#include "run/explain_step.h"
#include "run/whole_image.h"
#include "engine/jobs_probe.h"
#include "engine/whole_digest.h"
#include "reports/report_facts.h"

// imageSize: the size the run holds the image to.
runFacts calcStartFacts(calcArgs& args, int64_t imageSize);

// Where --jobs auto measured the storage (args.jobs is kMeasuredJobs), once
// the run's tasks have ended: the number the measurement chose and its
// figures, which args.jobsWhy then says too for the case log; empty
// otherwise.
std::string measuredJobs(calcArgs& args, const jobsProbe& probe);
std::string measuredJobs(verifyArgs& args, const jobsProbe& probe);
runFacts verifyStartFacts(verifyArgs& args, int64_t imageSize);

// The whole-image digests as the reports list them.
void wholeFacts(runFacts& facts, const std::vector<wholeDigest>& wholes);

// The container's digests, checked or not, as the reports list them.
void storedFacts(runFacts& facts, const std::vector<storedCheck>& checks,
                 const std::vector<storedUncompared>& uncompared);

// --explain's lines and its file (still under its partial name), as the
// reports list them; nothing when no file was written.
void explainedFacts(runFacts& facts, const explainOutcome& explained);

// The partitions of the image's partition table, read once the image is
// read: the map draws their bounds, with or without --explain.
void partitionFacts(runFacts& facts, inputFile& image);

// The run's end: the time, and how it ended; a failure is exit code 255.
// A failed run publishes nothing: its outputs, listed by their finished
// names, are then named by the partial names they keep.
void endFacts(runFacts& facts, const Error& failure, int exitCode);

// A written file as the record lists it: its size and SHA-256, read back
// from what is on the disk.
outputFact outputFactOf(const std::string& role, const std::string& shownName, const std::string& path);
