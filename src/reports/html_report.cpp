#include "reports/html_report.h"

#include "base/strings.h"
#include "reports/html_page.h"

void htmlReport::begin(const runFacts& f) { map_.emplace(f.image.size, f.command == "verify"); }

void htmlReport::keep(rowList& list, const rangeFact& r) {
  list.total++;
  if (list.rows.size() < kTableRows) list.rows.push_back(r);
}

void htmlReport::range(const rangeFact& r) {
  map_->add(r);
  if (r.outcome == rangeOutcome::different) keep(different_, r);
  if (r.outcome == rangeOutcome::unusable) keep(unusable_, r);
}

void htmlReport::end(const runFacts& f) {
  for (const sectorSpan& u : f.unreadable) {
    rangeFact r;
    r.outcome = rangeOutcome::unreadable;
    r.sectors = u;
    r.offset = u.startLba * kReportSectorSize;
    r.length = (u.endLba - u.startLba + 1) * kReportSectorSize;
    map_->add(r);
  }
  out_ << pageHead(f) << verdictSection(f) << mapSection(*map_, f)
       << rangeTable("Differing ranges", different_.rows, different_.total)
       << lineTable(unusable_.rows, unusable_.total) << unreadableTable(f.unreadable)
       << explainedTable(f.explained, kTableRows) << containerSection(f) << recordSection(f) << pageTail();
  out_.flush();
}
