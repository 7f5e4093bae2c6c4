#include "commands/calc.h"

#include "base/channel.h"
#include "base/fatal.h"
#include "base/strings.h"
#include "base/tasks.h"
#include "commands/calc_tasks.h"
#include "commands/whole_image.h"
#include "engine/hash_registry.h"
#include "engine/hash_ranges.h"
#include "progress/progress.h"

namespace {

// One writer per digest, fed by the hashing of --jobs; with --whole each
// digest also has a whole-image consumer of the same single read. The files
// are created one by one as their pipelines start.
std::vector<chanPtr<wholeDigest>> startPipelines(taskGroup& tasks, calcArgs& args,
                                                 std::vector<hashContainer>& containers,
                                                 const progressCallbacks& display,
                                                 std::vector<std::unique_ptr<outputFile>>& outputs) {
  int64_t size = fileSize(*args.input);
  chanPtr<readRange> readRanges = produceReadRanges(tasks, args.segmentSize, size);
  std::vector<chanPtr<wholeDigest>> wholes;
  std::vector<chanPtr<segment>> calculated = hashRangesAndWhole(
      tasks, *args.input, args.jobs, args.whole, containers, readRanges, display.progress, size, &wholes);
  for (size_t i = 0; i < calculated.size(); i++) {
    outputs.push_back(args.createOutputFile(containers[i].name));
    writeFile(tasks, *outputs.back(), calculated[i]);
  }
  return wholes;
}

}  // namespace

calcResult calc(calcArgs& args, bool showProgress) {
  if (args.hashNames.size() > kMostHashNames) fatal("cannot calculate more than two hashes simultaneously");
  std::vector<hashContainer> containers = getHashContainersByNames(args.hashNames);
  progressCallbacks display = getProgress(showProgress, *args.input);

  // Lines are flushed one by one; the files close when calc returns, after
  // every task that writes them has ended.
  std::vector<std::unique_ptr<outputFile>> outputs;
  taskGroup tasks;
  std::vector<chanPtr<wholeDigest>> wholes = startPipelines(tasks, args, containers, display, outputs);
  calcResult result;
  result.wholes = collectWholeDigests(wholes);
  tasks.wait();

  for (const std::unique_ptr<outputFile>& output : outputs) result.outputs.push_back(output->Name());
  std::string summary = formatString("Segment hashes calculated. \nInput file: %s. Output file(s): %s",
                                     args.input->Name().c_str(), joinStrings(result.outputs, ", ").c_str());
  for (const wholeDigest& d : result.wholes) summary.append("\n").append(wholeDigestLine(d));
  display.finishProgress(summary);
  return result;
}
