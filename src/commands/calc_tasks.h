// The two tasks of the calc pipeline that belong to the command itself: the
// range producer and the segment hash file writer.
#pragma once

#include <cstdint>

#include "base/channel.h"
#include "base/files.h"
#include "engine/segment.h"

// Sends contiguous ranges of segmentSize bytes covering [0, fileSize), the
// last one possibly shorter, then closes the channel.
chanPtr<readRange> produceReadRanges(int64_t segmentSize, int64_t fileSize);

// Writes one flushed line per segment received to output, then signals wg.
// output must outlive the task.
void writeFile(outputFile& output, chanPtr<segment> in, waitGroup& wg);
