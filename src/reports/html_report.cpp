#include "reports/html_report.h"

#include <algorithm>

#include "base/strings.h"
#include "reports/html_page.h"

void htmlReport::begin(const runFacts& f) { map_.emplace(f.image.size, f.command == "verify"); }

void htmlReport::keep(rowList& list, const rangeFact& r) {
  list.total++;
  if (list.rows.size() < kTableRows) list.rows.push_back(r);
}

void htmlReport::mark(cellState state, int64_t offset, int64_t length, int64_t line) {
  if (marks_.size() == kMarks) {
    allMarks_ = false;
    return;
  }
  marks_.push_back({state, offset, offset + length, line});
}

void htmlReport::range(const rangeFact& r) {
  map_->add(r);
  if (r.outcome == rangeOutcome::different) keep(different_, r);
  if (r.outcome == rangeOutcome::unusable) keep(unusable_, r);
  if (!r.hasSectors || r.length <= 0) return;
  if (r.outcome == rangeOutcome::different) mark(cellState::different, r.offset, r.length, r.line);
  if (r.outcome == rangeOutcome::unusable) mark(cellState::unusable, r.offset, r.length, r.line);
}

void htmlReport::end(const runFacts& f) {
  for (const sectorSpan& u : f.unreadable) {
    rangeFact r;
    r.outcome = rangeOutcome::unreadable;
    r.sectors = u;
    r.offset = u.startLba * kReportSectorSize;
    r.length = (u.endLba - u.startLba + 1) * kReportSectorSize;
    map_->add(r);
    mark(cellState::unreadable, r.offset, r.length, 0);
  }
  std::stable_sort(marks_.begin(), marks_.end(),
                   [](const mapMark& a, const mapMark& b) { return a.startByte < b.startByte; });
  out_ << pageHead(f) << verdictSection(f) << mapSection(*map_, f, marks_, allMarks_)
       << rangeTable("Differing ranges", different_.rows, different_.total)
       << lineTable(unusable_.rows, unusable_.total) << changedBlocksTable(f.changedBlocks, kTableRows)
       << unreadableTable(f.unreadable)
       << explainedTable(f.explained, kTableRows) << containerSection(f) << recordSection(f) << pageTail();
  out_.flush();
}
