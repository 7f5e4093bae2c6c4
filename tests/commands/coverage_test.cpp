#include "commands/coverage.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct coverageCase {
  const char* name;
  std::vector<readRange> ranges;
  int64_t bytes;
};

TEST(Coverage, CountsEveryByteOnceHoweverTheRangesOverlap) {
  const coverageCase cases[] = {
      {"in order, no gap", {{0, 512}, {512, 512}, {1024, 512}}, 1536},
      {"in order, gaps", {{0, 512}, {1024, 512}, {4096, 1}}, 1025},
      {"overlaps and repeats", {{0, 1024}, {512, 1024}, {0, 512}, {0, 1536}}, 1536},
      {"backwards, bridging two spans", {{4096, 512}, {0, 512}, {256, 4096}}, 4608},
      {"empty ranges count as segments only", {{0, 0}, {100, 0}, {0, 10}}, 10},
  };
  for (const coverageCase& c : cases) {
    SCOPED_TRACE(c.name);
    coverage seen;
    for (const readRange& r : c.ranges) seen.add(r.start, r.length);
    EXPECT_EQ(seen.bytes(), c.bytes);
    EXPECT_EQ(seen.segments(), static_cast<int64_t>(c.ranges.size()));
  }
}

// A hash file of a huge image, one sector a line with gaps between: the
// spans kept stay bounded and the count stays exact.
TEST(Coverage, ManyDisjointRangesInOrderKeepABoundedSummaryAndAnExactCount) {
  coverage seen;
  const int64_t count = 3 * static_cast<int64_t>(coverage::kMostSpans) + 7;
  for (int64_t i = 0; i < count; i++) {
    seen.add(i * 1024, 512);
    ASSERT_LE(seen.spansHeld(), coverage::kMostSpans);
  }
  EXPECT_EQ(seen.bytes(), count * 512);
  EXPECT_EQ(seen.segments(), count);
  seen.add((count - 1) * 1024 + 256, 1024);  // over the last span, which is still held
  EXPECT_EQ(seen.bytes(), count * 512 + 768);
}

// Once spans are settled, a range that goes back below them counts only its
// part above: the share covered is never overstated.
TEST(Coverage, ARangeBelowTheSettledSpansNeverCountsTwice) {
  coverage seen;
  const int64_t count = static_cast<int64_t>(coverage::kMostSpans) + 1;
  for (int64_t i = 0; i < count; i++) seen.add(i * 1024, 512);
  ASSERT_EQ(seen.bytes(), count * 512);
  seen.add(0, 512);  // the same bytes again
  seen.add(0, 1024 * (count / 2));  // bytes covered and uncovered, below the settled spans
  EXPECT_LE(seen.bytes(), 512 * count + 512 * (count / 2)) << "no byte twice";
  EXPECT_GE(seen.bytes(), count * 512);
}

}  // namespace
