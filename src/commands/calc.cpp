#include "commands/calc.h"

#include "base/channel.h"
#include "base/fatal.h"
#include "base/first_error.h"
#include "base/strings.h"
#include "base/tasks.h"
#include "commands/calc_tasks.h"
#include "engine/hash_registry.h"
#include "engine/hasher.h"
#include "engine/reader.h"
#include "progress/progress.h"

namespace {

using outputList = std::vector<std::unique_ptr<outputFile>>;

// Every file is created before any task starts: a refusal then leaves no
// task behind.
outputList createOutputs(calcArgs& args) {
  outputList outputs;
  for (const std::string& name : args.hashNames) outputs.push_back(args.createOutputFile(name));
  return outputs;
}

// One hasher and one writer per digest, all fed by one reader that holds
// the input to the size it had at the start.
void runPipelines(firstError& errs, calcArgs& args, std::vector<hashContainer>& containers,
                  const progressCallbacks& display, outputList& outputs) {
  int64_t size = fileSize(*args.input);
  taskGroup tasks;
  chanPtr<readRange> readRanges = produceReadRanges(tasks, errs, args.segmentSize, size);
  std::vector<chanPtr<segmentChunk>> chunks =
      readFile(tasks, errs, *args.input, kReadBlockSize, static_cast<int>(containers.size()), readRanges,
               display.progress, size);
  for (size_t i = 0; i < chunks.size(); i++) {
    writeFile(tasks, errs, *outputs[i], calculateHash(tasks, errs, containers[i], chunks[i]));
  }
  tasks.wait();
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

std::vector<std::string> publish(calcArgs& args) {
  std::vector<std::string> names;
  for (const std::string& hashName : args.hashNames) {
    lnCheckErr(args.publishOutputFile(hashName));
    names.push_back(args.finishedFileName(hashName));
  }
  return names;
}

}  // namespace

std::vector<std::string> calc(calcArgs& args, bool showProgress) {
  if (args.hashNames.size() > kMostHashNames) fatal("cannot calculate more than two hashes simultaneously");
  std::vector<hashContainer> containers = getHashContainersByNames(args.hashNames);
  progressCallbacks display = getProgress(showProgress, *args.input);
  outputList outputs = createOutputs(args);

  // The tasks have all ended before the first error is reported: every
  // segment finished before it has been written.
  firstError errs;
  runPipelines(errs, args, containers, display, outputs);
  syncAndClose(errs, outputs);
  if (Error err = errs.error()) lnfatal(*err + keptNote(outputs));
  std::vector<std::string> names = publish(args);

  std::string summary = formatString("Segment hashes calculated. \nInput file: %s. Output file(s): %s",
                                     args.input->Name().c_str(), joinStrings(names, ", ").c_str());
  display.finishProgress(summary);
  return names;
}
