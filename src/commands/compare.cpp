#include "commands/compare.h"

#include <optional>
#include <thread>

#include "base/strings.h"
#include "run/explain_step.h"
#include "engine/bad_sectors.h"
#include "results/csv_writer.h"
#include "results/diff_line.h"
#include "results/segment_line.h"
#include "results/unreadable_map.h"
#include "results/whole_lines_output.h"

namespace {

// The diff file's lines, each one on the file before the comparer goes on;
// a failed write leaves the lines before it whole.
class diffFile {
 public:
  explicit diffFile(outputFile& out) : out_(out), writer_(out_) {}

  Error diffLine(int64_t startLba, int64_t endLba) {
    Error err = writeDiffLine(writer_, startLba, endLba);
    if (!err) out_.lineEnded();
    return err;
  }

  Error errorLine(const std::string& text) {
    Error err = writeErrorLine(writer_, text);
    if (!err) out_.lineEnded();
    return err;
  }

 private:
  wholeLinesOutput out_;
  csvWriter writer_;
};

std::string startMismatch(const segment& expected, const segment& computed) {
  return formatString("Internal error: fileSegment start(%lld) is different from calculatedSegment start(%lld)",
                      static_cast<long long>(expected.start), static_cast<long long>(computed.start));
}

// Pairs one expected segment with the next computed one. False once the
// comparison is to stop: the computed segments ended on a failure, or a
// failure here, recorded in errs.
bool compareNext(const segment& expected, channel<segment>& computedChan, diffFile& diff, firstError& errs,
                 compareResult& r, const judgedFunc& judged, bool keepRanges) {
  if (expected.err) {
    if (judged) judged(expected, nullptr);
    r.judged++;
    r.errors++;
    return !errs.check(diff.errorLine(*expected.err));
  }
  std::optional<segment> next = computedChan.receive();
  if (!next && errs.failed()) return false;
  segment computed = next.value_or(segment{});
  if (computed.start != expected.start) {
    errs.set(startMismatch(expected, computed));
    return false;
  }
  if (judged) judged(expected, &computed);
  r.judged++;
  // A piece of another tool's file may start inside a sector: it is named
  // by the sectors it touches.
  sectorRange sectors = touchedSectors(expected.start, expected.length);
  // A digest over zeros proves nothing about the sectors the zeros stand for.
  if (!computed.unreadable.empty()) {
    r.unreadableSegments++;
    for (const sectorRun& run : computed.unreadable) appendRun(r.unreadable, run);
    Error err = diff.errorLine(unreadableSegmentText(sectors.startLba, sectors.endLba, computed.unreadable));
    if (!computed.blocks.empty()) r.narrowed.push_back(std::move(computed));
    return !errs.check(err);
  }
  if (computed.hash == expected.hash) return true;
  r.diffs++;
  if (keepRanges) appendRange(r.differing, sectors);
  if (!computed.blocks.empty()) r.narrowed.push_back(std::move(computed));
  return !errs.check(diff.diffLine(sectors.startLba, sectors.endLba));
}

// Takes what is left on both channels, so that no sender waits for ever.
void drain(channel<segment>& a, channel<segment>& b) {
  std::thread other([&b] {
    while (b.receive()) {
    }
  });
  while (a.receive()) {
  }
  other.join();
}

}  // namespace

compareResult verifySegments(outputFile& diffs, chanPtr<segment> calculatorChan, chanPtr<segment> fileChan,
                             firstError& errs, const judgedFunc& judged, bool keepRanges) {
  compareResult r;
  diffFile diff(diffs);
  while (std::optional<segment> expected = fileChan->receive()) {
    if (!compareNext(*expected, *calculatorChan, diff, errs, r, judged, keepRanges)) break;
  }
  drain(*fileChan, *calculatorChan);
  return r;
}
