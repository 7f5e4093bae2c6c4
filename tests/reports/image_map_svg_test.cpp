#include "reports/image_map_svg.h"

#include <gtest/gtest.h>

#include <memory>

#include "reports/html_page.h"
#include "reports/sample_run.h"

bool operator==(const zoomWindow& a, const zoomWindow& b) {
  return a.startByte == b.startByte && a.endByte == b.endByte && a.firstMark == b.firstMark && a.marks == b.marks;
}

void PrintTo(const zoomWindow& w, std::ostream* os) {
  *os << "{" << w.startByte << ", " << w.endByte << ", " << w.firstMark << ", " << w.marks << "}";
}

namespace {

constexpr int64_t kMiB = 1024 * 1024;
constexpr int64_t kGiB = 1024 * kMiB;
constexpr int64_t kTiB = 1024 * kGiB;

TEST(ScaleTicks, PowerOfTwoStepsOfAtLeastASector) {
  struct row {
    int64_t start, end;
    std::vector<int64_t> want;
  } rows[] = {
      {0, 0, {}},
      {0, 100, {0}},
      {0, 5120, {0, 1024, 2048, 3072, 4096}},
      {0, 4 * kTiB, {0, kTiB / 2, kTiB, 3 * kTiB / 2, 2 * kTiB, 5 * kTiB / 2, 3 * kTiB, 7 * kTiB / 2}},
      // A zoomed window: ticks at the multiples of the step inside it.
      {1000, 9000, {1024, 2048, 3072, 4096, 5120, 6144, 7168, 8192}},
      {6 * kMiB, 12 * kMiB, {6 * kMiB, 7 * kMiB, 8 * kMiB, 9 * kMiB, 10 * kMiB, 11 * kMiB}},
  };
  for (const row& r : rows) EXPECT_EQ(scaleTicks(r.start, r.end), r.want) << r.start << " " << r.end;
}

mapMark changed(int64_t start, int64_t length) { return {cellState::different, start, start + length, 1}; }

TEST(ZoomWindows, EachTinyClusterInTheMiddleThirdOfItsWindow) {
  const int64_t size = 4 * kGiB;
  struct row {
    const char* name;
    std::vector<mapMark> marks;
    std::vector<zoomWindow> want;
  } rows[] = {
      {"one segment", {changed(kGiB, 2 * kMiB)}, {{kGiB - 2 * kMiB, kGiB + 4 * kMiB, 0, 1}}},
      {"at sector 0, the window kept in the image", {changed(0, 2 * kMiB)}, {{0, 4 * kMiB, 0, 1}}},
      {"at the end", {changed(size - 2 * kMiB, 2 * kMiB)}, {{size - 4 * kMiB, size, 0, 1}}},
      {"far apart",
       {changed(0, kMiB), changed(2 * kGiB, kMiB)},
       {{0, 2 * kMiB, 0, 1}, {2 * kGiB - kMiB, 2 * kGiB + 2 * kMiB, 1, 1}}},
      // 8 MiB apart, under two pixels of 4 GiB: one cluster of 10 MiB.
      {"close together",
       {changed(kGiB, kMiB), changed(kGiB + 9 * kMiB, kMiB)},
       {{kGiB - 10 * kMiB, kGiB + 20 * kMiB, 0, 2}}},
      // 100 MiB is 24 pixels of 4 GiB: seen without a zoom.
      {"wide enough", {changed(kGiB, 100 * kMiB)}, {}},
  };
  for (const row& r : rows) EXPECT_EQ(zoomWindows(r.marks, size), r.want) << r.name;
}

// A 2 MiB segment of 4 GiB is under half a column of the map.
std::unique_ptr<imageMap> mapOf(int64_t size, const std::vector<mapMark>& marks) {
  auto owned = std::make_unique<imageMap>(size, true);
  imageMap& map = *owned;
  for (int64_t at = 0; at < size; at += 2 * kMiB) map.add(byteRange(rangeOutcome::matched, at, 2 * kMiB));
  for (const mapMark& m : marks) map.add(byteRange(rangeOutcome::different, m.startByte, m.endByte - m.startByte));
  return owned;
}

std::string redRect(const std::string& x, const std::string& width, int y = 0) {
  return "<rect x=\"" + x + "\" y=\"" + std::to_string(y) + "\" width=\"" + width + "\" height=\"48\" fill=\"" +
         stateColour(cellState::different) + "\">";
}

TEST(WholeMapSvg, ATinyFindingIsDrawnFourColumnsWideWithinTheStrip) {
  struct row {
    int64_t start;
    std::string x;
  } rows[] = {{0, "0.00"}, {2 * kGiB, "498.50"}, {4 * kGiB - 2 * kMiB, "996.00"}};
  for (const row& r : rows) {
    std::vector<mapMark> marks = {{cellState::different, r.start, r.start + 2 * kMiB, 7}};
    std::string svg = wholeMapSvg(*mapOf(4 * kGiB, marks), marks, {}, 4 * kGiB);
    EXPECT_NE(svg.find(redRect(r.x, "4.00")), std::string::npos) << r.start << svg;
    long long sector = r.start / 512;
    std::string exact = "different: sectors " + std::to_string(sector) + " to " + std::to_string(sector + 4095) +
                        " (bytes " + std::to_string(r.start) + " to " + std::to_string(r.start + 2 * kMiB - 1) +
                        "), line 7 of the hash file";
    EXPECT_NE(svg.find(exact), std::string::npos) << exact;
  }
}

TEST(WholeMapSvg, PartitionBoundsWhereTheirSectorsLieAndNoBandWithoutThem) {
  const int64_t size = 512000 * 512;
  std::vector<partitionFact> parts = {{{2048, 227327}, "Linux (0x83) at sector 2048, 225280 sectors"},
                                      {{227328, 511999}, "NTFS / exFAT (0x07) at sector 227328, 284672 sectors"}};
  std::string svg = wholeMapSvg(*mapOf(size, {}), {}, parts, size);
  // Sector 2048 of 512000 is column 4; 227328 is 444; the end is kept in the strip.
  for (const char* x : {"4.00", "444.00", "998.00"}) {
    std::string bound = std::string("<rect x=\"") + x + "\" y=\"14\" width=\"2.00\" height=\"10\" fill=\"" +
                        kBoundColour + "\"><title>partition ";
    EXPECT_NE(svg.find(bound), std::string::npos) << x << svg;
  }
  EXPECT_NE(svg.find("<title>partition 2: NTFS / exFAT (0x07) at sector 227328, 284672 sectors</title>"),
            std::string::npos);
  EXPECT_EQ(wholeMapSvg(*mapOf(size, {}), {}, {}, size).find(kBoundColour), std::string::npos);
}

TEST(ZoomMapSvg, TheFindingWhereItLiesOnWhatMatchedAroundIt) {
  std::vector<mapMark> marks = {changed(kGiB, 2 * kMiB)};
  std::unique_ptr<imageMap> map = mapOf(4 * kGiB, marks);
  std::vector<zoomWindow> windows = zoomWindows(marks, 4 * kGiB);
  ASSERT_EQ(windows.size(), 1u);
  std::string svg = zoomMapSvg(*map, marks, {}, windows[0]);
  EXPECT_NE(svg.find(redRect("333.33", "333.33")), std::string::npos) << svg;
  EXPECT_NE(svg.find(std::string("fill=\"") + stateColour(cellState::matched) + "\""), std::string::npos);
  EXPECT_NE(svg.find("sector 2097152"), std::string::npos) << svg;
  // Ticks a MiB apart at 1 GiB: 1.0 GiB rounded alike, so in MiB.
  EXPECT_NE(svg.find(">1023 MiB</text>"), std::string::npos) << svg;
  EXPECT_NE(svg.find(">1024 MiB</text>"), std::string::npos) << svg;
  EXPECT_EQ(svg.find(kBoundColour), std::string::npos);
}

// A zoomed strip across the bound of two partitions: the band shows both,
// their bound where they meet, none for the ends outside it.
TEST(ZoomMapSvg, TheBoundOfPartitionsWhereItLiesInTheWindow) {
  std::vector<partitionFact> parts = {{{2048, 2 * kGiB / 512 - 1}, "first"}, {{2 * kGiB / 512, 8388607}, "second"}};
  std::vector<mapMark> marks = {changed(2 * kGiB - kMiB, 2 * kMiB)};
  std::unique_ptr<imageMap> map = mapOf(4 * kGiB, marks);
  std::vector<zoomWindow> windows = zoomWindows(marks, 4 * kGiB);
  ASSERT_EQ(windows.size(), 1u);
  std::string svg = zoomMapSvg(*map, marks, parts, windows[0]);
  // 2 GiB lies in the middle of the 6 MiB window.
  std::string bound = std::string("<rect x=\"500.00\" y=\"14\" width=\"2.00\" height=\"10\" fill=\"") + kBoundColour;
  EXPECT_NE(svg.find(bound), std::string::npos) << svg;
  // The end of the first and the start of the second, both there; no other.
  auto count = [&svg](const std::string& what) {
    size_t n = 0;
    for (size_t at = svg.find(what); at != std::string::npos; at = svg.find(what, at + 1)) n++;
    return n;
  };
  EXPECT_EQ(count(bound), 2u);
  EXPECT_EQ(count(kBoundColour), 2u) << svg;
  EXPECT_NE(svg.find(redRect("333.33", "333.33", 28)), std::string::npos) << svg;
}

}  // namespace
