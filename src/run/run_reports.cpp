#include "run/run_reports.h"

#include "outputs/output_set.h"

Error runReports::create(const std::vector<reportOutput>& outputs) {
  for (const reportOutput& output : outputs) {
    Error err;
    std::unique_ptr<outputFile> file = output.create(&err);
    if (err) return err;
    // The command line refused every other extension.
    reportFormat format = reportFormatOf(output.name).value_or(reportFormat::html);
    std::unique_ptr<reportWriter> writer = makeReportWriter(format, *file);
    reports_.push_back({output.name, std::move(file), std::move(writer)});
  }
  return std::nullopt;
}

void runReports::begin(const runFacts& facts) {
  for (report& r : reports_) r.writer->begin(facts);
}

void runReports::range(const rangeFact& range) {
  for (report& r : reports_) r.writer->range(range);
}

Error runReports::end(const runFacts& facts) {
  Error first;
  for (report& r : reports_) {
    r.writer->end(facts);
    Error err = r.writer->error();
    if (!err) err = r.file->Sync();
    Error closed = r.file->Close();
    if (!first) first = err ? err : closed;
  }
  return first;
}

std::vector<std::string> runReports::partialNames() const {
  std::vector<std::string> names;
  for (const report& r : reports_) names.push_back(partialName(r.name));
  return names;
}
