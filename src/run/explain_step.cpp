#include "run/explain_step.h"

#include <algorithm>

#include "explain/change_kinds.h"
#include "explain/explained_file.h"
#include "explain/lba_spans.h"

namespace {

// Every line on the device before the file can get its finished name.
Error writeFile(const explainedOutput& output, const std::vector<explanation>& lines) {
  Error err;
  std::unique_ptr<outputFile> file = output.create(&err);
  if (err) return err;
  err = writeExplanations(*file, lines);
  if (!err) err = file->Sync();
  Error closed = file->Close();
  return err ? err : closed;
}

}  // namespace

Error explainAndWrite(const explainedOutput& output, inputFile& image, int64_t imageSize,
                     std::vector<sectorRange> ranges, const std::string& label, explainOutcome* outcome) {
  if (ranges.empty()) return std::nullopt;
  std::vector<explanation> lines;
  if (Error err = explainRanges(image, imageSize, mergeSpans(std::move(ranges)), &lines)) return err;
  if (Error err = writeFile(output, lines)) return err;
  outcome->fileName = output.name;
  outcome->summary = explanationSummary(lines, label, output.name);
  outcome->kinds = changeKindsText(lines);
  outcome->lines = std::move(lines);
  return std::nullopt;
}

std::vector<sectorRange> rangesOfRuns(const std::vector<sectorRun>& runs) {
  std::vector<sectorRange> ranges;
  for (const sectorRun& run : runs) appendRange(ranges, {run.first, run.last});
  return ranges;
}

void appendRange(std::vector<sectorRange>& ranges, sectorRange range) {
  if (!ranges.empty() && ranges.back().endLba + 1 >= range.startLba) {
    ranges.back().endLba = std::max(ranges.back().endLba, range.endLba);
    return;
  }
  ranges.push_back(range);
}
