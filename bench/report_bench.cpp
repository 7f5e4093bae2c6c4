// The HTML report of a 1 TiB image in 2 MiB segments (524,288 ranges, one
// in a thousand different), and of 4 TiB with one change: how long writing
// it takes and how large the page is. The page must stay small and quick
// whatever the segment count. The CASE/UCO graph of the same run and of ten
// million one-sector lines: it grows with the segments, so its cost a
// segment is what counts.
#include <benchmark/benchmark.h>

#include <span>
#include <string>

#include "reports/case_report.h"
#include "reports/html_report.h"
#include "reports/json_report.h"

namespace {

constexpr int64_t kMiB = 1 << 20;

// Counts what the writer hands it, keeping nothing.
class countingOutput : public outputFile {
 public:
  Error Close() override { return std::nullopt; }
  const std::string& Name() const override { return name_; }
  writeResult Write(std::span<const uint8_t> bytes) override {
    size += static_cast<int64_t>(bytes.size());
    return {static_cast<int64_t>(bytes.size()), std::nullopt};
  }
  Error Sync() override { return std::nullopt; }
  Error Truncate(int64_t) override { return std::nullopt; }
  int64_t size = 0;

 private:
  std::string name_ = "report.html";
};

void BM_HtmlReportOfATebibyte(benchmark::State& state) {
  const int64_t image = kMiB * kMiB;
  runFacts facts;
  facts.command = "verify";
  facts.image.size = image;
  facts.algorithms = {"md5"};
  for (auto _ : state) {
    countingOutput out;
    htmlReport writer(out);
    writer.begin(facts);
    for (int64_t i = 0; i < image / (2 * kMiB); i++) {
      rangeFact r;
      r.outcome = i % 1000 == 0 ? rangeOutcome::different : rangeOutcome::matched;
      r.offset = i * 2 * kMiB;
      r.length = 2 * kMiB;
      r.sectors = {i * 4096, i * 4096 + 4095};
      r.line = i + 1;
      r.digests = {{"md5", std::string(32, 'e')}};
      writer.range(r);
    }
    writer.end(facts);
    state.counters["page bytes"] = static_cast<double>(out.size);
  }
}
BENCHMARK(BM_HtmlReportOfATebibyte)->Unit(benchmark::kMillisecond);

// 4 TiB in 2 MiB segments (2,097,152 ranges), one of them different: the
// page with its scale and the zoomed strip around the one change.
void BM_HtmlReportOfFourTebibytesOneChange(benchmark::State& state) {
  const int64_t image = 4 * kMiB * kMiB;
  runFacts facts;
  facts.command = "verify";
  facts.image.size = image;
  facts.algorithms = {"md5"};
  for (auto _ : state) {
    countingOutput out;
    htmlReport writer(out);
    writer.begin(facts);
    for (int64_t i = 0; i < image / (2 * kMiB); i++) {
      rangeFact r;
      r.outcome = i == 1000 * 1000 ? rangeOutcome::different : rangeOutcome::matched;
      r.offset = i * 2 * kMiB;
      r.length = 2 * kMiB;
      r.sectors = {i * 4096, i * 4096 + 4095};
      r.line = i + 1;
      r.digests = {{"md5", std::string(32, 'e')}};
      writer.range(r);
    }
    writer.end(facts);
    state.counters["page bytes"] = static_cast<double>(out.size);
  }
}
BENCHMARK(BM_HtmlReportOfFourTebibytesOneChange)->Unit(benchmark::kMillisecond);

// A hash file of ten million one-sector lines, every other sector of a
// 10 GB image: each line is a span of its own, so the map's union settles
// half its spans again and again.
void BM_HtmlReportOfTenMillionDisjointSectors(benchmark::State& state) {
  const int64_t lines = 10 * 1000 * 1000;
  runFacts facts;
  facts.command = "verify";
  facts.image.size = 2 * lines * 512;
  facts.algorithms = {"md5"};
  for (auto _ : state) {
    countingOutput out;
    htmlReport writer(out);
    writer.begin(facts);
    for (int64_t i = 0; i < lines; i++) {
      rangeFact r;
      r.outcome = rangeOutcome::matched;
      r.offset = 2 * i * 512;
      r.length = 512;
      r.sectors = {2 * i, 2 * i};
      r.line = i + 1;
      r.digests = {{"md5", std::string(32, 'e')}};
      writer.range(r);
    }
    writer.end(facts);
    state.counters["page bytes"] = static_cast<double>(out.size);
  }
}
BENCHMARK(BM_HtmlReportOfTenMillionDisjointSectors)->Unit(benchmark::kMillisecond);

// verify's facts and its ranges, one in a thousand different; lines
// ranges of sectorsEach sectors, every other run of sectors listed.
template <typename writerType>
int64_t verifyReport(int64_t lines, int64_t sectorsEach, int64_t gap) {
  runFacts facts;
  facts.command = "verify";
  facts.image.size = lines * (sectorsEach + gap) * 512;
  facts.algorithms = {"md5"};
  countingOutput out;
  writerType writer(out);
  writer.begin(facts);
  for (int64_t i = 0; i < lines; i++) {
    rangeFact r;
    r.outcome = i % 1000 == 0 ? rangeOutcome::different : rangeOutcome::matched;
    r.sectors = {i * (sectorsEach + gap), i * (sectorsEach + gap) + sectorsEach - 1};
    r.offset = r.sectors.startLba * 512;
    r.length = sectorsEach * 512;
    r.line = i + 1;
    r.digests = {{"md5", std::string(32, 'e')}};
    if (r.outcome == rangeOutcome::different) r.computed = {{"md5", std::string(32, 'f')}};
    writer.range(r);
  }
  writer.end(facts);
  return out.size;
}

void BM_CaseReportOfATebibyte(benchmark::State& state) {
  for (auto _ : state) {
    int64_t size = verifyReport<caseReport>(kMiB / 2, 4096, 0);
    state.counters["bytes a segment"] = static_cast<double>(size) / static_cast<double>(kMiB / 2);
  }
}
BENCHMARK(BM_CaseReportOfATebibyte)->Unit(benchmark::kMillisecond);

void BM_CaseReportOfTenMillionDisjointSectors(benchmark::State& state) {
  for (auto _ : state) {
    int64_t size = verifyReport<caseReport>(10 * 1000 * 1000, 1, 1);
    state.counters["bytes a segment"] = static_cast<double>(size) / 1e7;
  }
}
BENCHMARK(BM_CaseReportOfTenMillionDisjointSectors)->Unit(benchmark::kMillisecond);

// The JSON report of the same lines, for scale: one object a line.
void BM_JsonReportOfTenMillionDisjointSectors(benchmark::State& state) {
  for (auto _ : state) {
    int64_t size = verifyReport<jsonReport>(10 * 1000 * 1000, 1, 1);
    state.counters["bytes a segment"] = static_cast<double>(size) / 1e7;
  }
}
BENCHMARK(BM_JsonReportOfTenMillionDisjointSectors)->Unit(benchmark::kMillisecond);

}  // namespace
