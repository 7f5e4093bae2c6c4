// The two tasks of the calc pipeline that belong to the command itself: the
// range producer and the segment hash file writer.
#pragma once

#include <cstdint>

#include "base/channel.h"
#include "base/files.h"
#include "base/tasks.h"
#include "engine/segment.h"

// Sends contiguous ranges of segmentSize bytes covering [0, fileSize), the
// last one possibly shorter, then closes the channel.
chanPtr<readRange> produceReadRanges(taskGroup& tasks, int64_t segmentSize, int64_t fileSize);

// Writes one flushed line per segment received to output until the channel
// closes. output must outlive the task.
void writeFile(taskGroup& tasks, outputFile& output, chanPtr<segment> in);
