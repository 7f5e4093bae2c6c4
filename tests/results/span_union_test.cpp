// The union of listed ranges: each byte once, and what it leaves out of the
// image as gaps and a tail, also once spans have been settled.
#include "results/span_union.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using spans = std::vector<std::pair<int64_t, int64_t>>;  // [start, end)

struct unionCase {
  const char* name;
  spans added;
  int64_t size;
  int64_t bytes;  // of the union
  uncoveredParts want;
};

TEST(SpanUnion, LeavesOutGapsAndTheTailOnce) {
  const int64_t MiB = 1024 * 1024;
  const unionCase cases[] = {
      {"in order, whole image", {{0, 512}, {512, 1024}, {1024, 1100}}, 1100, 1100, {0, 0, 0, 1100, 0}},
      {"sector 0 thirty times", spans(30, {0, 512}), 10 * MiB, 512, {10 * MiB - 512, 0, 0, 512, 10 * MiB - 512}},
      {"grown by 1 MiB", {{0, 5 * MiB}, {5 * MiB, 10 * MiB}}, 11 * MiB, 10 * MiB, {MiB, 0, 0, 10 * MiB, MiB}},
      {"a gap in the middle", {{0, 1024}, {4096, 8192}}, 8192, 5120, {3072, 1, 3072, 8192, 0}},
      {"a gap before the first range", {{1024, 2048}}, 2048, 1024, {1024, 1, 1024, 2048, 0}},
      {"gaps and a tail, out of order", {{6144, 7168}, {0, 1024}, {2048, 4096}}, 10000, 4096,
       {5904, 2, 3072, 7168, 2832}},
      {"overlaps fill a gap", {{0, 1024}, {2048, 3072}, {512, 2560}}, 3072, 3072, {0, 0, 0, 3072, 0}},
      {"nothing covered", {}, 4096, 0, {4096, 0, 0, 0, 4096}},
      {"empty and negative ranges", {{100, 100}, {-512, 0}, {-512, 512}}, 1024, 512, {512, 0, 0, 512, 512}},
      {"a range past the end counts up to it", {{0, 2048}}, 1000, 2048, {0, 0, 0, 1000, 0}},
  };
  for (const unionCase& c : cases) {
    SCOPED_TRACE(c.name);
    spanUnion u;
    for (const auto& [start, end] : c.added) u.add(start, end);
    EXPECT_EQ(u.bytes(), c.bytes);
    uncoveredParts got = u.uncovered(c.size);
    EXPECT_EQ(got.bytes, c.want.bytes);
    EXPECT_EQ(got.gaps, c.want.gaps);
    EXPECT_EQ(got.gapBytes, c.want.gapBytes);
    EXPECT_EQ(got.tailStart, c.want.tailStart);
    EXPECT_EQ(got.tailBytes, c.want.tailBytes);
    EXPECT_EQ(got.any(), c.want.bytes > 0);
  }
}

// One sector in two listed, more spans than are held: the settled ones go
// to the callback in order, and their gaps still count, exactly.
TEST(SpanUnion, SettledSpansKeepTheirBytesAndGaps) {
  const size_t most = 64;
  spans settled;
  spanUnion u(most, [&](int64_t start, int64_t end) { settled.push_back({start, end}); });
  const int64_t count = 5 * most + 3;
  for (int64_t i = 0; i < count; i++) {
    u.add(i * 1024 + 512, i * 1024 + 1024);
    ASSERT_LE(u.spansHeld(), most);
  }
  ASSERT_FALSE(settled.empty());
  for (size_t i = 0; i < settled.size(); i++) {
    const int64_t at = static_cast<int64_t>(i) * 1024;
    EXPECT_EQ(settled[i], std::make_pair(at + 512, at + 1024));
  }
  uncoveredParts got = u.uncovered(count * 1024 + 4096);
  EXPECT_EQ(u.bytes(), count * 512);
  EXPECT_EQ(got.gaps, count);
  EXPECT_EQ(got.gapBytes, count * 512);
  EXPECT_EQ(got.tailStart, count * 1024);
  EXPECT_EQ(got.tailBytes, 4096);
  // A range back below the settled spans never covers their gaps.
  u.add(0, 512);
  EXPECT_EQ(u.uncovered(count * 1024 + 4096).gaps, count);
}

}  // namespace
