#include "results/range_comparison.h"

#include <algorithm>

namespace {

// One file's next usable range, its unusable lines told on the way.
class side {
 public:
  side(const rangeSource& source, rangeVerdict unusable, const findingSink& sink, comparisonCounts* counts)
      : source_(source), unusable_(unusable), sink_(sink), counts_(counts) {}

  // Fills current(); false at the file's end, or on a failure in *err.
  bool advance(Error* err) {
    for (;;) {
      current_ = source_();
      if (!current_ || !current_->err) return current_.has_value();
      counts_->unusable++;
      rangeFinding f;
      f.verdict = unusable_;
      f.error = *current_->err;
      *err = sink_(f);
      if (*err) return false;
    }
  }

  const std::optional<listedRange>& current() const { return current_; }

 private:
  const rangeSource& source_;
  rangeVerdict unusable_;
  const findingSink& sink_;
  comparisonCounts* counts_;
  std::optional<listedRange> current_;
};

rangeFinding finding(rangeVerdict verdict, const listedRange& r) {
  rangeFinding f;
  f.verdict = verdict;
  f.firstSector = r.firstSector();
  f.lastSector = r.lastSector();
  return f;
}

struct merge {
  side a;
  side b;
  const findingSink& sink;
  comparisonCounts* counts;
  Error err;

  const listedRange& ra() const { return *a.current(); }
  const listedRange& rb() const { return *b.current(); }
  bool hasA() const { return a.current().has_value(); }
  bool hasB() const { return b.current().has_value(); }

  void tell(const rangeFinding& f) {
    if (!err) err = sink(f);
  }

  void bothAlike() {
    if (ra().hash == rb().hash) {
      counts->same++;
    } else {
      counts->differ++;
      tell(finding(rangeVerdict::differ, ra()));
    }
    a.advance(&err);
    if (!err) b.advance(&err);
  }

  void onlyOne(side& s, rangeVerdict verdict, int64_t& count) {
    count++;
    tell(finding(verdict, *s.current()));
    if (!err) s.advance(&err);
  }

  // From two ranges that overlap but differ, every range of either file
  // that reaches into the stretch, until both files cut at the same place.
  void cutDifferently() {
    rangeFinding f;
    f.verdict = rangeVerdict::cutDifferently;
    f.firstSector = std::min(ra().firstSector(), rb().firstSector());
    int64_t end = std::max(ra().endMin, rb().endMin);
    int64_t last = std::max(ra().lastSector(), rb().lastSector());
    f.firstRanges = f.secondRanges = 1;
    a.advance(&err);
    if (!err) b.advance(&err);
    while (!err && ((hasA() && ra().start < end) || (hasB() && rb().start < end))) {
      bool takeA = hasA() && ra().start < end && (!hasB() || rb().start >= end || ra().start <= rb().start);
      side& s = takeA ? a : b;
      (takeA ? f.firstRanges : f.secondRanges)++;
      end = std::max(end, s.current()->endMin);
      last = std::max(last, s.current()->lastSector());
      s.advance(&err);
    }
    f.lastSector = last;
    counts->cutDifferently++;
    tell(f);
  }

  void step() {
    if (hasA() && hasB() && sameRange(ra(), rb())) return bothAlike();
    if (!hasB() || (hasA() && ra().endMax <= rb().start)) return onlyOne(a, rangeVerdict::onlyFirst, counts->onlyFirst);
    if (!hasA() || rb().endMax <= ra().start) return onlyOne(b, rangeVerdict::onlySecond, counts->onlySecond);
    cutDifferently();
  }
};

}  // namespace

Error compareRanges(const rangeSource& first, const rangeSource& second, const findingSink& sink,
                    comparisonCounts* counts) {
  *counts = comparisonCounts{};
  merge m{side(first, rangeVerdict::unusableFirst, sink, counts), side(second, rangeVerdict::unusableSecond, sink, counts),
          sink, counts, std::nullopt};
  m.a.advance(&m.err);
  if (!m.err) m.b.advance(&m.err);
  while (!m.err && (m.hasA() || m.hasB())) m.step();
  return m.err;
}
