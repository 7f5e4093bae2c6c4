#include "commands/calc.h"

#include "base/channel.h"
#include "base/first_error.h"
#include "base/strings.h"
#include "base/tasks.h"
#include "commands/calc_tasks.h"
#include "commands/whole_image.h"
#include "engine/hash_ranges.h"
#include "engine/hash_registry.h"
#include "progress/progress.h"

namespace {

using outputList = std::vector<std::unique_ptr<outputFile>>;

// Every file is created before any task starts: a refusal then leaves no
// task behind.
Error createOutputs(calcArgs& args, outputList* outputs) {
  for (const std::string& name : args.hashNames) {
    Error err;
    outputs->push_back(args.createOutputFile(name, &err));
    if (err) return err;
  }
  return std::nullopt;
}

// One writer per digest, fed by the hashing of --jobs (with --whole the
// one sequential read also feeds a whole-image digest per algorithm); the
// reading holds the input to the size it had at the start.
std::vector<wholeDigest> runPipelines(firstError& errs, calcArgs& args, int64_t size,
                                      std::vector<hashContainer>& containers,
                                      const progressCallbacks& display, outputList& outputs) {
  taskGroup tasks;
  chanPtr<readRange> readRanges = produceReadRanges(tasks, errs, args.segmentSize, size);
  std::vector<chanPtr<wholeDigest>> wholes;
  std::vector<chanPtr<segment>> calculated =
      hashRangesAndWhole(tasks, errs, *args.input, args.jobs, args.whole, containers, readRanges,
                         display.progress, size, size, &wholes);
  for (size_t i = 0; i < calculated.size(); i++) writeFile(tasks, errs, *outputs[i], calculated[i]);
  std::vector<wholeDigest> digests = collectWholeDigests(wholes);
  tasks.wait();
  return digests;
}

// Every line on the device before any file gets its finished name.
void syncAndClose(firstError& errs, outputList& outputs) {
  for (const std::unique_ptr<outputFile>& output : outputs) {
    if (!errs.failed()) errs.check(output->Sync());
    errs.check(output->Close());
  }
}

std::string keptNote(const outputList& outputs) {
  std::vector<std::string> names;
  for (const std::unique_ptr<outputFile>& output : outputs) names.push_back(output->Name());
  return " (incomplete hash files kept: " + joinStrings(names, ", ") + ")";
}

Error publish(calcArgs& args, std::vector<std::string>* names) {
  for (const std::string& hashName : args.hashNames) {
    if (Error err = args.publishOutputFile(hashName)) return err;
    names->push_back(args.finishedFileName(hashName));
  }
  return std::nullopt;
}

}  // namespace

commandStatus calc(calcArgs& args, bool showProgress, calcResult* result) {
  std::vector<hashContainer> containers;
  if (Error err = getHashContainersByNames(args.hashNames, &containers)) return reportAsIs(*err);
  int64_t size = 0;
  if (Error err = fileSize(*args.input, &size)) return reportAsIs(*err);
  progressCallbacks display = getProgress(showProgress, size);
  outputList outputs;
  if (Error err = createOutputs(args, &outputs)) return reportOnNewLine(*err);

  // The tasks have all ended before the first error is reported: every
  // segment finished before it has been written.
  firstError errs;
  result->wholes = runPipelines(errs, args, size, containers, display, outputs);
  syncAndClose(errs, outputs);
  if (Error err = errs.error()) return reportOnNewLine(*err + keptNote(outputs));
  if (Error err = publish(args, &result->outputs)) return reportOnNewLine(*err);

  std::string summary = formatString("Segment hashes calculated. \nInput file: %s. Output file(s): %s",
                                     args.input->Name().c_str(), joinStrings(result->outputs, ", ").c_str());
  for (const wholeDigest& d : result->wholes) summary.append("\n").append(wholeDigestLine(d));
  display.finishProgress(summary);
  return std::nullopt;
}
