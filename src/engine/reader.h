// The segment reader: reads ranges of the input in blocks into two
// alternating buffers and hands every block to each consumer in lock-step.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "base/channel.h"
#include "base/files.h"
#include "base/tasks.h"
#include "engine/segment.h"

// Both commands read in blocks of 2 MiB.
constexpr int64_t kReadBlockSize = 2097152;

using progressFunc = std::function<void(int64_t n)>;

// Starts the reading task in tasks and returns one unbuffered chunk channel
// per consumer. input must outlive the task.
std::vector<chanPtr<segmentChunk>> readFile(taskGroup& tasks, inputFile& input, int64_t bufSize, int consumersCount,
                                            chanPtr<readRange> in, progressFunc progress);
