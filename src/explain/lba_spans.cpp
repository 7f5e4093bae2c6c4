/*
 * Cuts, joins and subtracts sector ranges whose two ends are both inclusive. The lookups find
 * their first range by binary search and then step forward until one starts past the span, so they
 * need sorted, disjoint input, which mergeSpans produces.
 */
#include "explain/lba_spans.h"

#include <algorithm>

namespace {

// The first of sorted, disjoint spans that ends at or after lba.
std::vector<sectorRange>::const_iterator firstEndingFrom(const std::vector<sectorRange>& spans, int64_t lba) {
  // Searching by the end works because the ends of sorted, disjoint ranges ascend as well.
  return std::lower_bound(spans.begin(), spans.end(), lba,
                          [](const sectorRange& s, int64_t at) { return s.endLba < at; });
}

}  // namespace

void forEachOverlap(const std::vector<sectorRange>& ranges, sectorRange span,
                    const std::function<void(sectorRange)>& visit) {
  for (auto it = firstEndingFrom(ranges, span.startLba); it != ranges.end() && it->startLba <= span.endLba; ++it) {
    visit({std::max(it->startLba, span.startLba), std::min(it->endLba, span.endLba)});
  }
}

std::vector<sectorRange> mergeSpans(std::vector<sectorRange> spans) {
  std::sort(spans.begin(), spans.end(),
            [](const sectorRange& a, const sectorRange& b) { return a.startLba < b.startLba; });
  std::vector<sectorRange> merged;
  for (const sectorRange& s : spans) {
    // The + 1 joins ranges that merely touch, so 0-7 and 8-15 become 0-15; the max keeps 0-15
    // whole when 4-7 follows.
    if (!merged.empty() && s.startLba <= merged.back().endLba + 1) {
      merged.back().endLba = std::max(merged.back().endLba, s.endLba);
    } else {
      merged.push_back(s);
    }
  }
  return merged;
}

std::vector<sectorRange> uncoveredParts(sectorRange span, const std::vector<sectorRange>& covered) {
  std::vector<sectorRange> parts;
  // The first sector not yet accounted for. For span 10-20 with 5-11 and 15-16 covered it moves
  // from 10 to 12 to 17, leaving 12-14 and 17-20.
  int64_t next = span.startLba;
  for (auto it = firstEndingFrom(covered, span.startLba); it != covered.end() && it->startLba <= span.endLba; ++it) {
    if (it->startLba > next) parts.push_back({next, it->startLba - 1});
    next = std::max(next, it->endLba + 1);
  }
  if (next <= span.endLba) parts.push_back({next, span.endLba});
  return parts;
}
