// The partitions of Debian's sample of four on the HTML map, without
// --explain: mmls is the oracle of where they lie, headless Chromium's
// pixels show where the band bounds them.
#include <gtest/gtest.h>

#include "e2e/explain_samples_tsk.h"
#include "testing/browser.h"

namespace {

// The band's colours on the page: outside every partition, a partition, a bound.
const std::string kOutsideColour = "#f2f2f2", kPartitionColour = "#d5dde8", kBoundColour = "#34495e";

// Sectors of the sample, and the column of the strip of 1,000 where each lies.
constexpr int64_t kSampleSectors = 512000;
int column(int64_t sector) { return static_cast<int>(std::min<int64_t>(sector * 1000 / kSampleSectors, 998)); }

// The band's runs from where the partitions lie: outside every partition,
// each partition from its first column, a bound two columns wide at each end.
std::vector<std::string> bandRuns(const std::vector<std::pair<int64_t, int64_t>>& parts) {
  std::vector<std::string> pixel(1000, kOutsideColour);
  for (auto [start, end] : parts) {
    std::fill(pixel.begin() + column(start), pixel.begin() + column(end), kPartitionColour);
  }
  for (auto [start, end] : parts) {
    for (int x : {column(start), column(end)}) std::fill(pixel.begin() + x, pixel.begin() + x + 2, kBoundColour);
  }
  std::vector<std::string> runs;
  for (int x = 0, first = 0; x < 1000; x++) {
    if (x + 1 < 1000 && pixel[x + 1] == pixel[x]) continue;
    runs.push_back(pixel[x] + " " + std::to_string(first) + " " + std::to_string(x));
    first = x + 1;
  }
  return runs;
}

TEST(ReportPartitionsSlow, TheBandBoundsEachPartitionWhereMmlsHasIt) {
  runDir dir;
  sampleImage img(dir, "multiple");
  ASSERT_EQ(dir.run({"calc", "-s", "2M", "multiple", "md5", "-r", "calc.html"}).code, 0);
  std::vector<std::pair<int64_t, std::string>> named = mmlsPartitions(img.tool("mmls", {}, -1));
  ASSERT_EQ(named.size(), 4u);
  dir.patch("multiple", named[1].first * 512 + 4096, "changed");
  runResult r = dir.run({"verify", "multiple", "Hashes-multiple-md5.csv", "-r", "map.html"});
  ASSERT_EQ(r.code, 1) << r.out << r.err;
  std::vector<std::pair<int64_t, int64_t>> parts;  // first sector, the one after the last
  for (size_t i = 0; i < named.size(); i++) {
    auto [start, name] = named[i];
    parts.push_back({start, start + numbersIn(name).back()});
    std::string row = "<tr><td>" + std::to_string(i + 1) + "</td><td class=\"n\">" + std::to_string(start) +
                      "</td><td class=\"n\">" + std::to_string(parts.back().second - 1) + "</td><td>" + name +
                      "</td></tr>";
    for (const char* page : {"calc.html", "map.html"}) {
      EXPECT_NE(dir.read(page).find(row), std::string::npos) << page << row;
    }
  }
  std::string log = screenshot(dir.absolute("map.html"), dir.absolute("shot.png"), dir.absolute("profile"), 1200);
  ASSERT_TRUE(dir.exists("shot.png")) << log;
  EXPECT_EQ(stripRuns(dir.absolute("shot.png"), 0, {kOutsideColour, kPartitionColour, kBoundColour}),
            bandRuns(parts));
}

}  // namespace
