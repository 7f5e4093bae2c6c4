// The records that flow through the pipelines: ranges to read, chunks read,
// and finished segments with their digests.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "base/error.h"

// Hash files count sectors of 512 bytes; a partial last sector counts as
// whole and a segment size must be a multiple of it.
constexpr int64_t kSectorSize = 512;

// Sectors first to last (inclusive) that could not be read, in the sectors
// of the hash files; a partial last sector of the input counts as whole.
struct sectorRun {
  int64_t first = 0;
  int64_t last = 0;
  bool operator==(const sectorRun&) const = default;
};

// One stretch of the input to read; it becomes one segment.
struct readRange {
  int64_t start = 0;
  int64_t length = 0;
};

// A block read for one segment: a view into the reader's buffer, valid until
// the consumer asks for its next chunk. Small segments read one after the
// other travel together: the chunk is then followed by the whole segments
// in `packed`, each marked last, views into the same buffer.
struct segmentChunk {
  std::span<const uint8_t> data;
  bool isLast = false;
  int64_t baseSegmentStart = 0;
  // Keeps the reader's buffers alive while a consumer still hashes the last
  // chunk it received after the reading task has ended.
  std::shared_ptr<const void> buffers;
  // The sectors of data read as zeros, in order (--bad-sectors=zero).
  std::vector<sectorRun> unreadable = {};
  std::vector<segmentChunk> packed = {};
};

// Calls take(part) for the chunk itself, then for each packed segment.
template <typename F>
void forEachPart(const segmentChunk& chunk, F&& take) {
  take(chunk);
  for (const segmentChunk& part : chunk.packed) take(part);
}

// A finished segment (computed), or an expected one read from a hash file;
// err is set only for an unusable line of a hash file.
struct segment {
  int64_t start = 0;
  int64_t length = 0;
  std::vector<uint8_t> hash;
  Error err;
  // Computed segments: the sectors read as zeros, in order, merged where
  // adjacent.
  std::vector<sectorRun> unreadable = {};
  // Computed segments, when block digests are asked for: one per block of
  // the segment (engine/block_digests.h), in the first algorithm's segment.
  std::vector<uint64_t> blocks = {};
};
