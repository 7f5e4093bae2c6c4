// The map of a 4 TiB image read back from headless Chromium's pixels: one
// changed 2 MiB segment among 2,097,152 is a red mark of a few columns on
// the whole strip and a third of its zoomed strip.
#include <gtest/gtest.h>

#include <sstream>

#include "reports/html_page.h"
#include "reports/html_report.h"
#include "reports/sample_run.h"
#include "testing/browser.h"
#include "testing/fake_output.h"
#include "testing/scratch_dir.h"

namespace {

constexpr int64_t kMiB = 1024 * 1024;
constexpr int64_t kSegment = 2 * kMiB;

// The page of a verify of size bytes in 2 MiB segments, the one at changed differing.
std::string pageOf(int64_t size, int64_t changed) {
  sampleRun run = verifyRun();
  run.facts.image.size = size;
  run.facts.listed = size / kSegment;
  run.facts.unusable = 0;
  run.facts.coveredBytes = size;
  fakeOutput out("map.html");
  htmlReport writer(out);
  writer.begin(run.facts);
  for (int64_t i = 0; i < size / kSegment; i++) {
    rangeFact r = byteRange(i == changed ? rangeOutcome::different : rangeOutcome::matched, i * kSegment, kSegment);
    r.line = i + 1;
    writer.range(r);
  }
  writer.end(run.facts);
  return out.data();
}

struct colourRun {
  std::string colour;
  int first = 0;
  int last = 0;
};

std::vector<colourRun> parsed(const std::vector<std::string>& lines) {
  std::vector<colourRun> runs;
  for (const std::string& line : lines) {
    std::istringstream in(line);
    colourRun r;
    in >> r.colour >> r.first >> r.last;
    runs.push_back(r);
  }
  return runs;
}

// Matched, then red from about first to last (the browser rounds a
// half column either way), then matched to the strip's end.
void expectRedBetween(const std::vector<std::string>& lines, int first, int last) {
  const std::string green = stateColour(cellState::matched), red = stateColour(cellState::different);
  std::vector<colourRun> runs = parsed(lines);
  ASSERT_EQ(runs.size(), 3u) << ::testing::PrintToString(lines);
  EXPECT_EQ(runs[0].colour, green);
  EXPECT_EQ(runs[1].colour, red);
  EXPECT_EQ(runs[2].colour, green);
  EXPECT_LE(std::abs(runs[1].first - first), 1) << ::testing::PrintToString(lines);
  EXPECT_LE(std::abs(runs[1].last - last), 1) << ::testing::PrintToString(lines);
  EXPECT_EQ(runs[2].last, 999);
}

TEST(HtmlMapBrowserSlow, OneChangedSegmentOfFourTebibytesIsVisibleAndRed) {
  const int64_t size = 4 * 1024 * 1024 * kMiB;
  // Segment 1,000,000 starts at 476.84 columns of 1,000: its column is 476.
  scratchDir dir;
  std::string html = dir.write("map.html", pageOf(size, 1000 * 1000));
  std::string log = screenshot(html, dir.absolute("shot.png"), dir.absolute("profile"), 1400);
  ASSERT_TRUE(dir.exists("shot.png")) << log;
  std::vector<std::string> colours = {stateColour(cellState::matched), stateColour(cellState::different),
                                      stateColour(cellState::notCovered)};
  // Four columns about column 476 on the whole strip; the middle third of the zoomed one.
  expectRedBetween(stripRuns(dir.absolute("shot.png"), 0, colours), 475, 478);
  expectRedBetween(stripRuns(dir.absolute("shot.png"), 1, colours), 333, 666);
}

}  // namespace
