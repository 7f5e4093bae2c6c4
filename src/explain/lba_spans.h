// Sector arithmetic of the explanation: the parts of a span that fall in a
// set of ranges, and the parts that nothing covers yet.
#pragma once

#include <functional>
#include <vector>

#include "results/segment_line.h"

// Calls visit with every part of span that lies in one of ranges (sorted by
// start, disjoint), in order.
void forEachOverlap(const std::vector<sectorRange>& ranges, sectorRange span,
                    const std::function<void(sectorRange)>& visit);

// Sorts spans and joins those that overlap or touch.
std::vector<sectorRange> mergeSpans(std::vector<sectorRange> spans);

// The parts of span that none of covered (merged: sorted, disjoint) holds.
std::vector<sectorRange> uncoveredParts(sectorRange span, const std::vector<sectorRange>& covered);
