#include "reports/image_map.h"

#include <gtest/gtest.h>

#include "reports/sample_run.h"

namespace {

constexpr int64_t kMiB = 1024 * 1024;

struct stretchWant {
  cellState state;
  int64_t firstCell;
  int64_t cells;
};

// Leaves out endByte and the per-state range counts; tests that need those read them from
// stretches() directly.
std::vector<stretchWant> drawn(const imageMap& map) {
  std::vector<stretchWant> out;
  for (const mapStretch& s : map.stretches()) out.push_back({s.state, s.firstCell, s.cells});
  return out;
}

bool operator==(const stretchWant& a, const stretchWant& b) {
  return a.state == b.state && a.firstCell == b.firstCell && a.cells == b.cells;
}

void PrintTo(const stretchWant& s, std::ostream* os) {
  *os << "{" << static_cast<int>(s.state) << ", " << s.firstCell << ", " << s.cells << "}";
}

TEST(ImageMap, VerifyShowsEachOutcomeWhereItLies) {
  sampleRun run = verifyRun();
  // Ten cells over ten 2 MiB segments give one cell per segment, so cell numbers equal segment
  // numbers.
  imageMap map(run.facts.image.size, true, 10);
  for (const rangeFact& r : run.ranges) map.add(r);
  // Segment 3 differs; line 6 (segment 5) was unusable, so nothing covers
  // it; segment 9 is not listed.
  std::vector<stretchWant> want = {{cellState::matched, 0, 3},    {cellState::different, 3, 1},
                                   {cellState::matched, 4, 1},    {cellState::notCovered, 5, 1},
                                   {cellState::matched, 6, 3},    {cellState::notCovered, 9, 1}};
  EXPECT_EQ(drawn(map), want);
}

TEST(ImageMap, WorstOutcomeWinsInACellOfManySegments) {
  imageMap map(100 * 2 * kMiB, true, 10);
  // 200 MiB in 10 cells puts ten segments in each, so segment 57 falls in cell 5 together with
  // nine matched ones.
  for (int64_t i = 0; i < 100; i++) {
    map.add(byteRange(i == 57 ? rangeOutcome::different : rangeOutcome::matched, i * 2 * kMiB, 2 * kMiB));
  }
  std::vector<stretchWant> want = {
      {cellState::matched, 0, 5}, {cellState::different, 5, 1}, {cellState::matched, 6, 4}};
  EXPECT_EQ(drawn(map), want);
  EXPECT_EQ(map.stretches()[1].ranges[static_cast<size_t>(cellState::different)], 1);
  EXPECT_EQ(map.stretches()[1].ranges[static_cast<size_t>(cellState::matched)], 9);
}

TEST(ImageMap, RangesOutsideTheImageAndWithoutSectorsAreNotDrawn) {
  imageMap map(4 * kMiB, true, 4);
  map.add(byteRange(rangeOutcome::matched, 0, 4 * kMiB));
  // Starts exactly at the image's end, the first offset that lies outside.
  map.add(byteRange(rangeOutcome::different, 4 * kMiB, 1000));
  rangeFact unusable;
  unusable.outcome = rangeOutcome::unusable;
  unusable.hasSectors = false;
  map.add(unusable);
  EXPECT_EQ(drawn(map), (std::vector<stretchWant>{{cellState::matched, 0, 4}}));
}

TEST(ImageMap, CalcCoversEverythingAndATerabyteStaysOneStretch) {
  sampleRun small = calcRun(5 * kMiB + 100, 2 * kMiB);
  // The borders of the 7 cells do not line up with those of the three segments, yet no gap may
  // show.
  imageMap map(small.facts.image.size, false, 7);
  for (const rangeFact& r : small.ranges) map.add(r);
  EXPECT_EQ(drawn(map), (std::vector<stretchWant>{{cellState::hashed, 0, 7}}));

  const int64_t tib = 1024 * 1024 * kMiB;
  imageMap big(tib, false);
  for (int64_t start = 0; start < tib; start += 2 * kMiB) {
    big.add(byteRange(rangeOutcome::hashed, start, 2 * kMiB));
  }
  ASSERT_EQ(big.stretches().size(), 1u);
  // 1 TiB / 2 MiB = 524288 ranges, all counted in the one stretch.
  EXPECT_EQ(big.stretches()[0].ranges[static_cast<size_t>(cellState::hashed)], 524288);
  EXPECT_EQ(big.stretches()[0].endByte, tib);
}

// A range listed over and over covers its bytes once: the rest of its cell
// was never read and must not show as matched.
TEST(ImageMap, RepeatedRangesCoverTheirBytesOnce) {
  imageMap map(10 * kMiB, true);
  for (int i = 0; i < 30; i++) map.add(byteRange(rangeOutcome::matched, 0, 512));
  std::vector<mapStretch> stretches = map.stretches();
  ASSERT_EQ(drawn(map), (std::vector<stretchWant>{{cellState::notCovered, 0, 1000}}));
  EXPECT_EQ(stretches[0].coveredBytes, 512);
  EXPECT_EQ(stretches[0].ranges[static_cast<size_t>(cellState::matched)], 30);

  // Two overlapping halves of a cell, each twice, cover it whole.
  imageMap halves(4000, true, 4);
  for (int i = 0; i < 2; i++) {
    halves.add(byteRange(rangeOutcome::matched, 0, 600));
    halves.add(byteRange(rangeOutcome::matched, 400, 600));
  }
  EXPECT_EQ(drawn(halves), (std::vector<stretchWant>{{cellState::matched, 0, 1}, {cellState::notCovered, 1, 3}}));
  EXPECT_EQ(halves.stretches()[0].coveredBytes, 1000);
}

// A byte that any differing range holds shows as different, whatever
// matched over it; matched bytes beside it show as matched.
TEST(ImageMap, ADifferingRangeWinsOverAMatchingOneOverIt) {
  struct overlapCase {
    const char* name;
    std::vector<rangeFact> ranges;
    std::vector<stretchWant> want;
  };
  const overlapCase cases[] = {
      {"different inside matched",
       {byteRange(rangeOutcome::matched, 0, 10 * kMiB), byteRange(rangeOutcome::different, 4 * kMiB, kMiB)},
       {{cellState::matched, 0, 4}, {cellState::different, 4, 1}, {cellState::matched, 5, 5}}},
      {"matched over different, listed later",
       {byteRange(rangeOutcome::different, 4 * kMiB, kMiB), byteRange(rangeOutcome::matched, 0, 10 * kMiB)},
       {{cellState::matched, 0, 4}, {cellState::different, 4, 1}, {cellState::matched, 5, 5}}},
      {"different half over a gap",
       {byteRange(rangeOutcome::matched, 0, 4 * kMiB), byteRange(rangeOutcome::different, 3 * kMiB, 2 * kMiB)},
       {{cellState::matched, 0, 3}, {cellState::different, 3, 2}, {cellState::notCovered, 5, 5}}},
  };
  for (const overlapCase& c : cases) {
    SCOPED_TRACE(c.name);
    imageMap map(10 * kMiB, true, 10);
    for (const rangeFact& r : c.ranges) map.add(r);
    EXPECT_EQ(drawn(map), c.want);
  }
}

// Past the spans the union holds, the settled ones still count in their
// cells: a cell covered half is not covered, one covered whole matches.
TEST(ImageMap, SpansSettledByTheUnionStillCountInTheirCells) {
  const auto sectors = static_cast<int64_t>(2 * spanUnion::kMostSpans + 2);
  const int64_t half = sectors * 1024;
  imageMap map(2 * half, true, 2);
  for (int64_t i = 0; i < sectors; i++) map.add(byteRange(rangeOutcome::matched, i * 1024, 512));
  map.add(byteRange(rangeOutcome::matched, half, half));
  std::vector<mapStretch> stretches = map.stretches();
  ASSERT_EQ(drawn(map), (std::vector<stretchWant>{{cellState::notCovered, 0, 1}, {cellState::matched, 1, 1}}));
  EXPECT_EQ(stretches[0].coveredBytes, sectors * 512);
  EXPECT_EQ(stretches[1].coveredBytes, half);
}

TEST(ImageMap, ImageSmallerThanTheCellsGetsACellPerByte) {
  imageMap map(3, true);
  EXPECT_EQ(map.cells(), 3);
  map.add(byteRange(rangeOutcome::different, 0, 3));
  EXPECT_EQ(drawn(map), (std::vector<stretchWant>{{cellState::different, 0, 3}}));
}

}  // namespace
