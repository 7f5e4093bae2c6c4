/*
 * Checks arithmetic on sector ranges whose two ends are both inclusive: cutting a span against a
 * list of ranges, and merging an unordered list. Each table row gives a span, the ranges, the
 * parts they cover and the parts they leave over.
 */
#include "explain/lba_spans.h"

#include <gtest/gtest.h>

namespace {

using spans = std::vector<sectorRange>;

// Gathers the parts in the order of the callbacks, so comparing the result also checks that order.
spans overlaps(const spans& ranges, sectorRange span) {
  spans parts;
  forEachOverlap(ranges, span, [&parts](sectorRange part) { parts.push_back(part); });
  return parts;
}

struct spanCase {
  const char* name;
  sectorRange span;
  spans ranges;    // sorted, disjoint
  spans overlap;   // what forEachOverlap visits
  spans uncovered; // what uncoveredParts leaves
};

class LbaSpans : public ::testing::TestWithParam<spanCase> {};

// In each row the two expected lists together hold every sector of the span exactly once. For
// Edges, 10 and 20 are covered and 11 to 19 remain.
TEST_P(LbaSpans, OverlapAndRestTileTheSpan) {
  const spanCase& c = GetParam();
  EXPECT_EQ(overlaps(c.ranges, c.span), c.overlap);
  EXPECT_EQ(uncoveredParts(c.span, c.ranges), c.uncovered);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LbaSpans,
    ::testing::Values(spanCase{"NoRanges", {10, 20}, {}, {}, {{10, 20}}},
                      spanCase{"Inside", {10, 20}, {{0, 100}}, {{10, 20}}, {}},
                      spanCase{"Before", {10, 20}, {{21, 30}}, {}, {{10, 20}}},
                      spanCase{"After", {10, 20}, {{0, 9}}, {}, {{10, 20}}},
                      spanCase{"Edges", {10, 20}, {{0, 10}, {20, 30}}, {{10, 10}, {20, 20}}, {{11, 19}}},
                      spanCase{"Middle", {10, 20}, {{12, 13}, {15, 16}}, {{12, 13}, {15, 16}},
                               {{10, 11}, {14, 14}, {17, 20}}},
                      spanCase{"ManyBeforeAndAfter", {100, 199}, {{0, 1}, {5, 6}, {150, 160}, {300, 400}},
                               {{150, 160}}, {{100, 149}, {161, 199}}},
                      spanCase{"OneSector", {7, 7}, {{7, 7}}, {{7, 7}}, {}}),
    [](const ::testing::TestParamInfo<spanCase>& info) { return std::string(info.param.name); });

TEST(LbaSpansMerge, SortsAndJoinsOverlappingAndTouchingSpans) {
  // 0-5 and 6-8 share no sector but join because 6 directly follows 5; 20-30 and 25-40 overlap.
  EXPECT_EQ(mergeSpans({{20, 30}, {0, 5}, {6, 8}, {25, 40}, {50, 60}}), (spans{{0, 8}, {20, 40}, {50, 60}}));
  EXPECT_EQ(mergeSpans({}), spans{});
  // A span inside an earlier one must not pull the end back from 9 to 5.
  EXPECT_EQ(mergeSpans({{3, 9}, {4, 5}}), (spans{{3, 9}}));
}

}  // namespace
