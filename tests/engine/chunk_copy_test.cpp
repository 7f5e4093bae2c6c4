// The copy consumer of the sequential reader: each chunk goes to the sink
// at its place in the input, a segment's later chunks after its first,
// packed segments at their own starts; a failing sink ends the copy and
// the run, the chunks after it unwritten.
#include "engine/chunk_copy.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

struct written {
  int64_t offset;
  std::string bytes;
  bool operator==(const written&) const = default;
};

std::span<const uint8_t> view(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// Sends chunks, then closes; the copy's writes in the order made.
std::vector<written> copyAll(std::vector<segmentChunk> chunks, firstError& errs, const Error& failOn2 = {}) {
  std::vector<written> out;
  byteSink sink = [&](int64_t offset, std::span<const uint8_t> bytes) -> Error {
    out.push_back({offset, std::string(bytes.begin(), bytes.end())});
    if (failOn2 && out.size() == 2) return failOn2;
    return std::nullopt;
  };
  taskGroup tasks;
  auto ch = makeChannel<segmentChunk>();
  copyChunks(tasks, errs, sink, ch);
  for (segmentChunk& c : chunks) ch->send(std::move(c));
  ch->close();
  tasks.wait();
  return out;
}

const std::string kA = "aaaa", kB = "bb", kC = "cccccc", kD = "dd";

segmentChunk chunkOf(const std::string& bytes, bool isLast, int64_t segmentStart) {
  segmentChunk c;
  c.data = view(bytes);
  c.isLast = isLast;
  c.baseSegmentStart = segmentStart;
  return c;
}

TEST(ChunkCopy, ChunksGoToTheirOffsetsPackedSegmentsToTheirStarts) {
  firstError errs;
  segmentChunk packed = chunkOf(kB, true, 0);
  packed.packed.push_back(chunkOf(kC, true, 6));
  packed.packed.push_back(chunkOf(kD, true, 12));
  std::vector<segmentChunk> chunks;
  chunks.push_back(chunkOf(kA, false, 0));
  chunks.push_back(std::move(packed));
  chunks.push_back(chunkOf(kA, false, 14));
  chunks.push_back(chunkOf(kB, true, 14));
  std::vector<written> expected = {{0, kA}, {4, kB}, {6, kC}, {12, kD}, {14, kA}, {18, kB}};
  EXPECT_EQ(copyAll(std::move(chunks), errs), expected);
  EXPECT_FALSE(errs.failed());
}

TEST(ChunkCopy, AFailedWriteEndsTheCopyAndIsTheRunsError) {
  firstError errs;
  std::vector<segmentChunk> chunks;
  for (int64_t i = 0; i < 4; i++) chunks.push_back(chunkOf(kA, true, 4 * i));
  std::vector<written> out = copyAll(std::move(chunks), errs, "write disk.dd.partial: No space left on device");
  std::vector<written> expected = {{0, kA}, {4, kA}};
  EXPECT_EQ(out, expected);
  ASSERT_TRUE(errs.failed());
  EXPECT_EQ(*errs.error(), "write disk.dd.partial: No space left on device");
}

}  // namespace
