// The segment reader: reads ranges of the input in blocks into two
// alternating buffers and hands every block to each consumer in lock-step.
// A read error, a failed seek, a changed input size or an interruption is
// recorded in the run's firstError; the reader then stops at once, takes the
// remaining ranges without reading them and closes its consumers, so only
// the chunks of whole ranges before the failure were marked last. A block
// whose sectors cannot all be read is read again sector by sector
// (engine/bad_sectors.h): with zero, the chunk holds zeros for the sectors
// that stay unreadable and lists them.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "base/channel.h"
#include "base/files.h"
#include "base/first_error.h"
#include "base/tasks.h"
#include "engine/bad_sectors.h"
#include "engine/segment.h"

// Both commands read in blocks of 2 MiB.
constexpr int64_t kReadBlockSize = 2097152;

// No size was taken at the start: the input may end anywhere, and a range
// that reaches past its end is delivered up to its last byte.
constexpr int64_t kAnySize = -1;

using progressFunc = std::function<void(int64_t n)>;

// Starts the reading task in tasks and returns one unbuffered chunk channel
// per consumer. input and errs must outlive the task. With inputSize (the
// size taken at the start), the input must keep exactly that size: an end
// before it, bytes after it, or another size at the end fails the run.
std::vector<chanPtr<segmentChunk>> readFile(taskGroup& tasks, firstError& errs, inputFile& input,
                                            int64_t bufSize, int consumersCount, chanPtr<readRange> in,
                                            progressFunc progress, int64_t inputSize = kAnySize,
                                            badSectorPolicy badSectors = badSectorPolicy::stop);

// "input file changed size during the run: ..." for an input of atStart
// bytes that has now bytes.
std::string sizeChangedError(int64_t atStart, int64_t now);

// The same for an input whose reading found seen bytes where atStart were
// expected: the size the system reports now is named where it differs from
// atStart (0 for a Linux block device that was removed), else seen.
std::string sizeChangedError(inputFile& input, int64_t atStart, int64_t seen);

// "read PATH at sector S (byte B): reason" from the platform's "read PATH:
// reason", for a read that failed at byte B; kInterrupted stays as it is.
std::string readErrorAt(const std::string& err, const std::string& path, int64_t byte);
