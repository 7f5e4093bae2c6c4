// The report for people: one self-contained page (no script, no external
// style, font or image; a policy that forbids any request), readable when
// printed. The verdict in plain words, a map of the whole image, the
// tables of what did not match, and the run's record. Ranges are gathered
// into the map and the first rows of each table only, so the page of a
// million segments is as small as that of a hundred.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "reports/image_map.h"
#include "reports/image_map_svg.h"
#include "reports/report_writer.h"

class htmlReport : public streamedReport {
 public:
  explicit htmlReport(outputFile& out) : streamedReport(out) {}
  void begin(const runFacts& facts) override;
  void range(const rangeFact& range) override;
  void end(const runFacts& facts) override;

  // Rows each table shows at most; the rest are counted.
  static constexpr size_t kTableRows = 1000;
  // Findings the map draws where they lie, at most; with more, none is zoomed into.
  static constexpr size_t kMarks = kTableRows;

 private:
  struct rowList {
    std::vector<rangeFact> rows;
    int64_t total = 0;
  };
  void keep(rowList& list, const rangeFact& range);
  void mark(cellState state, int64_t offset, int64_t length, int64_t line);

  std::optional<imageMap> map_;
  rowList different_;
  rowList unusable_;
  std::vector<mapMark> marks_;
  bool allMarks_ = true;
};
