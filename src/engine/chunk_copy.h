// A copy of the bytes read, made from the same read as the digests: what
// acquire writes to the image. The sequential reader hands its chunks to
// one more consumer, which gives them to the sink in the order read; the
// parallel workers give each block to the sink as it is read, from several
// threads at once, at its offset.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "base/channel.h"
#include "base/error.h"
#include "base/first_error.h"
#include "base/tasks.h"
#include "engine/segment.h"

// Takes bytes of the input at offset (zeros where sectors were read as
// zeros); a failure ends the run.
using byteSink = std::function<Error(int64_t offset, std::span<const uint8_t> bytes)>;

// Starts the consumer task in tasks. A failed write is recorded in errs and
// the chunks left are taken unwritten; sink and errs must outlive the task.
void copyChunks(taskGroup& tasks, firstError& errs, const byteSink& sink, chanPtr<segmentChunk> in);
