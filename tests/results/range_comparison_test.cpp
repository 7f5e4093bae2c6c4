#include "results/range_comparison.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/strings.h"
#include "testing/fake_input.h"

namespace {

const std::string kA = "3ca134a15139d4b99a76c8606b1f1069";
const std::string kB = "1e486ed528fb6459c6ebe5812f0f0420";
const std::string kC = "0d8114851b738ee7401f9f824489c20e";

// Each finding as one short text, in the order told.
std::string textOf(const rangeFinding& f) {
  switch (f.verdict) {
    case rangeVerdict::differ: return formatString("differ %lld-%lld", (long long)f.firstSector, (long long)f.lastSector);
    case rangeVerdict::onlyFirst: return formatString("first %lld-%lld", (long long)f.firstSector, (long long)f.lastSector);
    case rangeVerdict::onlySecond: return formatString("second %lld-%lld", (long long)f.firstSector, (long long)f.lastSector);
    case rangeVerdict::cutDifferently:
      return formatString("cut %lld-%lld %lld/%lld", (long long)f.firstSector, (long long)f.lastSector,
                          (long long)f.firstRanges, (long long)f.secondRanges);
    case rangeVerdict::unusableFirst: return "bad first: " + f.error;
    case rangeVerdict::unusableSecond: return "bad second: " + f.error;
  }
  return "";
}

struct outcome {
  std::vector<std::string> findings;
  comparisonCounts counts;
};

outcome compareTexts(const std::string& first, const std::string& second) {
  fakeInput a("a", first), b("b", second);
  std::unique_ptr<listedRanges> ra, rb;
  EXPECT_FALSE(listedRanges::open(a, &ra));
  EXPECT_FALSE(listedRanges::open(b, &rb));
  outcome out;
  if (!ra || !rb) return out;
  ra->choose("md5");
  rb->choose("md5");
  Error err = compareRanges([&] { return ra->next(); }, [&] { return rb->next(); },
                            [&](const rangeFinding& f) -> Error {
                              out.findings.push_back(textOf(f));
                              return std::nullopt;
                            },
                            &out.counts);
  EXPECT_FALSE(err);
  return out;
}

struct comparisonCase {
  const char* what;
  std::string first;
  std::string second;
  std::vector<std::string> findings;
  int64_t same;
};

TEST(RangeComparison, FindsWhatDiffersWhatOneListsAndWhatIsCutDifferently) {
  const std::string own = kA + ",0,8191\r\n" + kB + ",8192,16383\r\n" + kC + ",16384,19531\r\n";
  const std::vector<comparisonCase> cases = {
      {"the same file", own, own, {}, 3},
      {"one changed range", own, kA + ",0,8191\r\n" + kA + ",8192,16383\r\n" + kC + ",16384,19531\r\n",
       {"differ 8192-16383"}, 2},
      {"a shorter image: the last range only in the first", own, kA + ",0,8191\r\n" + kB + ",8192,16383\r\n",
       {"first 16384-19531"}, 2},
      {"a gap in the first", kA + ",0,8191\r\n" + kC + ",16384,19531\r\n", own, {"second 8192-16383"}, 2},
      {"half the segment size: cut differently until both cut at the same place", own,
       kA + ",0,4095\r\n" + kA + ",4096,8191\r\n" + kB + ",8192,16383\r\n" + kC + ",16384,19531\r\n",
       {"cut 0-8191 1/2"}, 2},
      {"segment sizes that never meet again", kA + ",0,2999\r\n" + kA + ",3000,5999\r\n" + kA + ",6000,6999\r\n",
       kA + ",0,1999\r\n" + kA + ",2000,3999\r\n" + kA + ",4000,5999\r\n" + kA + ",6000,6999\r\n",
       {"cut 0-5999 2/3"}, 1},
      {"another tool's exact end and the partial last sector", own,
       "0 - 4194304: " + kA + "\n4194304 - 8388608: " + kB + "\n8388608 - 10000000: " + kC + "\n", {}, 3},
      {"dc3dd's last piece without its partial sector", own,
       "input results for file `d':\n   " + kA + " (md5)\n      " + kA + ", sectors 0 - 8191\n      " + kB +
           ", sectors 8192 - 16383\n      " + kC + ", sectors 16384 - 19530\n",
       {}, 3},
      {"an unusable line of either file", own + "abc,0,0\r\n", kA + ",0,8191\r\nx,1\r\n" + kB + ",8192,16383\r\n" + kC + ",16384,19531\r\n",
       {"bad second: Error in line 2: line 2, column 0: wrong number of fields in line",
        "bad first: Error in line 4: abc,0,0"},
       3},
      {"a range out of order", kB + ",8192,16383\r\n" + kA + ",0,8191\r\n", kB + ",8192,16383\r\n",
       {"bad first: Error in line 2: a range that begins before the one above it ends"}, 1},
  };
  for (const comparisonCase& c : cases) {
    outcome out = compareTexts(c.first, c.second);
    EXPECT_EQ(out.findings, c.findings) << c.what;
    EXPECT_EQ(out.counts.same, c.same) << c.what;
    EXPECT_EQ(out.counts.notSame(), static_cast<int64_t>(c.findings.size())) << c.what;
  }
}

TEST(RangeComparison, SameRangeAllowsOnlyTheUnsaidPartOfTheLastSector) {
  auto range = [](int64_t start, int64_t endMin, int64_t endMax) {
    listedRange r;
    r.start = start;
    r.endMin = endMin;
    r.endMax = endMax;
    return r;
  };
  listedRange own = range(0, 3585, 4096);  // sectors 0-7, the last maybe partial
  const std::vector<std::pair<listedRange, bool>> cases = {
      {range(0, 4000, 4000), true},
      {range(0, 4096, 4096), true},
      {range(0, 3584, 3584), false},
      {range(512, 4096, 4096), false},
  };
  for (const auto& [other, same] : cases) EXPECT_EQ(sameRange(own, other), same) << other.endMin;
}

}  // namespace
