// The one way the commands hash ranges: --jobs 1 is the sequential segment
// reader with one hasher per algorithm; kMeasuredJobs (--jobs auto on
// storage whose answer says little) measures both on the run's first
// stretches and goes on with the faster (engine/jobs_probe.h); any other
// value hands the ranges to the segment workers. Either way the segments come in range order, one
// channel per algorithm, the same bytes whatever the value. With --whole,
// the one sequential read also feeds a whole-image digest per algorithm.
#pragma once

#include <cstdint>
#include <vector>

#include "base/channel.h"
#include "base/error.h"
#include "base/files.h"
#include "base/first_error.h"
#include "base/tasks.h"
#include "engine/chunk_copy.h"
#include "engine/hash_registry.h"
#include "engine/jobs_probe.h"
#include "engine/reader.h"
#include "engine/segment.h"
#include "engine/whole_digest.h"

// How far ahead of the delivered segments the hashing takes ranges: a
// producer that pairs every range with a record of its own (verify's
// expected segments) must be let run that many records ahead.
int64_t rangesAhead(int jobs, const std::vector<hashContainer>& containers);

// Starts the tasks in tasks; input must outlive them. A read error, an
// interruption or (with inputSize) a change of the input's size is recorded
// in errs; the segments finished before it are still delivered. Sectors
// that stay unreadable stop the run or are read as zeros, as badSectors says,
// and are listed in the segments that hold them. With kMeasuredJobs, probe
// (which must outlive the tasks) is where the measurement is told.
// With blockSize, the first
// algorithm's segments also carry their block digests, from the same read.
std::vector<chanPtr<segment>> hashRanges(taskGroup& tasks, firstError& errs, inputFile& input, int jobs,
                                         const std::vector<hashContainer>& containers,
                                         chanPtr<readRange> ranges, progressFunc progress,
                                         int64_t inputSize = kAnySize,
                                         badSectorPolicy badSectors = badSectorPolicy::stop,
                                         int64_t blockSize = 0, jobsProbe* probe = nullptr);

// Hashes the ranges as --jobs says. With whole (one job only: see
// wholeDigestRefusal) the same single read also feeds one whole-image digest
// per container, started into *wholes. inputSize: as for readFile; sectors
// read as zeros count as zeros in the whole-image digests too. With copy,
// the same read also gives every byte the digests see to copy (zeros
// where sectors were read as zeros): in order with one job, else at its
// offset as each worker reads it. copy must outlive the tasks.
std::vector<chanPtr<segment>> hashRangesAndWhole(taskGroup& tasks, firstError& errs, inputFile& input, int jobs,
                                                 bool whole, const std::vector<hashContainer>& containers,
                                                 chanPtr<readRange> ranges, progressFunc progress,
                                                 int64_t imageSize, int64_t inputSize,
                                                 std::vector<chanPtr<wholeDigest>>* wholes,
                                                 badSectorPolicy badSectors = badSectorPolicy::stop,
                                                 const byteSink* copy = nullptr, jobsProbe* probe = nullptr,
                                                 int64_t blockSize = 0);

// Waits for each whole-image digest's result, in the order started.
std::vector<wholeDigest> collectWholeDigests(const std::vector<chanPtr<wholeDigest>>& started);

// A whole-image digest needs the image read once, in order: parallel
// readers (--jobs above 1) cannot feed it, so the two are refused together.
Error wholeDigestRefusal(bool whole, int jobs);
