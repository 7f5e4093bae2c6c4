#include "commands/explain_step.h"

#include "explain/explained_file.h"
#include "explain/lba_spans.h"

namespace {

// Every line on the device before the file gets its finished name.
Error writeAndPublish(verifyArgs& args, const std::vector<explanation>& lines) {
  Error err;
  std::unique_ptr<outputFile> file = args.createExplainedFile(&err);
  if (err) return err;
  err = writeExplanations(*file, lines);
  if (!err) err = file->Sync();
  Error closed = file->Close();
  if (err || closed) return err ? err : closed;
  return args.publishExplainedFile();
}

}  // namespace

Error explainDifferences(verifyArgs& args, int64_t imageSize, const std::vector<sectorRange>& ranges,
                         explainOutcome* outcome) {
  if (Error err = explainRanges(*args.input, imageSize, mergeSpans(ranges), &outcome->lines)) return err;
  if (Error err = writeAndPublish(args, outcome->lines)) return err;
  outcome->fileName = args.explainedFileName;
  outcome->summary = explanationSummary(outcome->lines, outcome->fileName);
  return std::nullopt;
}
