// Two hash files' ranges set against each other, both in ascending order,
// without the image: the ranges where both have a digest and they differ,
// the ranges only one lists, and the stretches both cover but cut
// differently, which cannot be compared digest to digest.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "base/error.h"
#include "results/listed_ranges.h"

enum class rangeVerdict { differ, onlyFirst, onlySecond, cutDifferently, unusableFirst, unusableSecond };

// One finding, in the order of the image; sectors first to last inclusive.
// For a stretch cut differently, how many ranges of each file it holds;
// for an unusable line, its error.
struct rangeFinding {
  rangeVerdict verdict = rangeVerdict::differ;
  int64_t firstSector = 0;
  int64_t lastSector = 0;
  int64_t firstRanges = 0;
  int64_t secondRanges = 0;
  std::string error;
};

struct comparisonCounts {
  int64_t same = 0;  // ranges both list with equal digests
  int64_t differ = 0;
  int64_t onlyFirst = 0;
  int64_t onlySecond = 0;
  int64_t cutDifferently = 0;  // stretches
  int64_t unusable = 0;        // lines of either file

  // What the comparison could not call the same.
  int64_t notSame() const { return differ + onlyFirst + onlySecond + cutDifferently + unusable; }
};

using rangeSource = std::function<std::optional<listedRange>()>;
// Told of every finding as it is made; a failure stops the comparison.
using findingSink = std::function<Error(const rangeFinding&)>;

Error compareRanges(const rangeSource& first, const rangeSource& second, const findingSink& sink,
                    comparisonCounts* counts);
