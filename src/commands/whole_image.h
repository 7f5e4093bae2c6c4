// --whole in the commands: the extra reader consumers, the line each
// command prints, and the one rule that ties --whole to parallel reading.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/channel.h"
#include "base/error.h"
#include "base/tasks.h"
#include "engine/hash_registry.h"
#include "engine/reader.h"
#include "engine/segment.h"
#include "engine/whole_digest.h"

// One whole-image consumer per algorithm, each on its own chunk channel.
std::vector<chanPtr<wholeDigest>> startWholeDigests(taskGroup& tasks,
                                                    const std::vector<std::string>& hashNames,
                                                    const std::vector<chanPtr<segmentChunk>>& chunks,
                                                    int64_t imageSize);

// Waits for each consumer's result, in the order started.
std::vector<wholeDigest> collectWholeDigests(const std::vector<chanPtr<wholeDigest>>& started);

// "Whole image md5: <hex>", or the one line that says why it is missing.
std::string wholeDigestLine(const wholeDigest& d);

// Hashes the ranges as --jobs says. With whole (one job only: see
// wholeDigestRefusal) the same single read also feeds one whole-image digest
// per container, started into *wholes. inputSize: as for readFile.
std::vector<chanPtr<segment>> hashRangesAndWhole(taskGroup& tasks, firstError& errs, inputFile& input, int jobs,
                                                 bool whole,
                                                 const std::vector<hashContainer>& containers,
                                                 chanPtr<readRange> ranges, progressFunc progress,
                                                 int64_t imageSize, int64_t inputSize,
                                                 std::vector<chanPtr<wholeDigest>>* wholes);

// A whole-image digest needs the image read once, in order: parallel
// readers (--jobs above 1) cannot feed it, so the two are refused together.
Error wholeDigestRefusal(bool whole, int jobs);
