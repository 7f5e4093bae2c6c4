// The pieces of the HTML report, each a finished fragment of the page.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "reports/image_map.h"
#include "reports/image_map_svg.h"
#include "reports/report_facts.h"

// The colour of each map state, "#rrggbb": the tests read them back from
// the rendered page.
const char* stateColour(cellState state);
const char* stateLabel(cellState state);

std::string pageHead(const runFacts& facts);
std::string verdictSection(const runFacts& facts);
// marks: the findings where they lie, sorted; zoomed strips are drawn
// only when they are all there (allMarks), or a strip could show as
// matched what differs.
std::string mapSection(const imageMap& map, const runFacts& facts, const std::vector<mapMark>& marks,
                       bool allMarks);
// total counts every row; only rows are shown.
std::string rangeTable(const std::string& title, const std::vector<rangeFact>& rows, int64_t total);
std::string lineTable(const std::vector<rangeFact>& rows, int64_t total);
std::string unreadableTable(const std::vector<sectorSpan>& spans);
// The runs of changed blocks a block map found, first and last sector and
// their size, the first limit of them.
std::string changedBlocksTable(const std::vector<sectorSpan>& spans, size_t limit);
// The first limit rows, then how many more the Explained- file lists.
std::string explainedTable(const std::vector<explainedFact>& rows, size_t limit);
// What the image's container records (an EWF image's header values) and
// the digests it stores with their checks; nothing for other images.
std::string containerSection(const runFacts& facts);
std::string recordSection(const runFacts& facts);
std::string pageTail();
