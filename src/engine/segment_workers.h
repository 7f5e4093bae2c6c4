// The segment workers: the parallel form of the segment reader and its
// hashers. Each worker takes ranges, reads each one sequentially with
// positioned reads at its own offset and hashes it under every algorithm;
// a worker with several lanes hashes that many ranges side by side with one
// lane hasher per algorithm. The finished segments are delivered in range
// order, one channel per algorithm, as the sequential pipeline delivers
// them, so whatever reads them cannot tell the difference. No range is
// begun more than two rounds of ranges (two per lane) past the first one
// not yet hashed, so what is delivered keeps pace with what is hashed
// however slow one range is.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "base/channel.h"
#include "base/files.h"
#include "base/first_error.h"
#include "base/tasks.h"
#include "engine/hash_registry.h"
#include "engine/reader.h"
#include "engine/segment.h"
#include "engine/workers_plan.h"

// Starts the workers and the delivery task in tasks and returns one segment
// channel per algorithm. input and errs must outlive the tasks; progress is
// called with the bytes of every read, from one worker at a time. Every
// worker stops at its next block once errs holds an error of any stage, or
// once a read of its own fails: the segments of all ranges before the first
// unfinished one are delivered; then the error of the failed read that
// comes first in range order is recorded in errs, and the channels are
// closed. A block with unreadable sectors is read again as the segment
// reader does. With plan.inputSize, an input whose size is another at the end
// fails the run as the sequential reader does.
std::vector<chanPtr<segment>> hashSegmentsInParallel(taskGroup& tasks, firstError& errs, inputFile& input,
                                                     const std::vector<digestAlgorithm>& algorithms,
                                                     const workersPlan& plan,
                                                     chanPtr<readRange> in, progressFunc progress);
