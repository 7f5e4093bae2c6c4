#include "run/run_reports.h"

#include "base/strings.h"
#include "outputs/output_set.h"

Error runReports::create(const std::vector<reportOutput>& outputs) {
  for (const reportOutput& output : outputs) {
    Error err;
    std::unique_ptr<outputFile> file = output.create(&err);
    if (err) return err;
    // The command line refused every other extension.
    reportFormat format = reportFormatOf(output.name).value_or(reportFormat::html);
    std::unique_ptr<reportWriter> writer = makeReportWriter(format, *file);
    reports_.push_back({output.name, std::move(file), std::move(writer), false});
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
    r.completed = !err && !closed;
    if (!first) first = err ? err : closed;
  }
  return first;
}

std::string runReports::failureNote() const {
  std::vector<std::string> completed;
  std::vector<std::string> cut;
  for (const report& r : reports_) (r.completed ? completed : cut).push_back(partialName(r.name));
  std::vector<std::string> parts;
  if (!completed.empty()) parts.push_back("reports of the failure: " + joinStrings(completed, ", "));
  if (!cut.empty()) parts.push_back("reports that could not be completed: " + joinStrings(cut, ", "));
  return joinStrings(parts, "; ");
}
