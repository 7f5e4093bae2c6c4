#include "commands/calc.h"

#include "base/channel.h"
#include "base/fatal.h"
#include "base/strings.h"
#include "base/tasks.h"
#include "commands/calc_tasks.h"
#include "engine/hash_registry.h"
#include "engine/hasher.h"
#include "engine/reader.h"
#include "progress/progress.h"

namespace {

// One hasher and one writer per digest, all fed by one reader. The files
// are created one by one as their pipelines start.
void startPipelines(taskGroup& tasks, calcArgs& args, std::vector<hashContainer>& containers,
                    const progressCallbacks& display,
                    std::vector<std::unique_ptr<outputFile>>& outputs) {
  chanPtr<readRange> readRanges = produceReadRanges(tasks, args.segmentSize, fileSize(*args.input));
  std::vector<chanPtr<segmentChunk>> chunks =
      readFile(tasks, *args.input, kReadBlockSize, static_cast<int>(containers.size()), readRanges,
               display.progress);
  for (size_t i = 0; i < chunks.size(); i++) {
    chanPtr<segment> calculatedHashes = calculateHash(tasks, containers[i], chunks[i]);
    outputs.push_back(args.createOutputFile(containers[i].name));
    writeFile(tasks, *outputs.back(), calculatedHashes);
  }
}

}  // namespace

std::vector<std::string> calc(calcArgs& args, bool showProgress) {
  if (args.hashNames.size() > kMostHashNames) fatal("cannot calculate more than two hashes simultaneously");
  std::vector<hashContainer> containers = getHashContainersByNames(args.hashNames);
  progressCallbacks display = getProgress(showProgress, *args.input);

  // Lines are flushed one by one; the files close when calc returns, after
  // every task that writes them has ended.
  std::vector<std::unique_ptr<outputFile>> outputs;
  taskGroup tasks;
  startPipelines(tasks, args, containers, display, outputs);
  tasks.wait();

  std::vector<std::string> names;
  for (const std::unique_ptr<outputFile>& output : outputs) names.push_back(output->Name());
  std::string summary = formatString("Segment hashes calculated. \nInput file: %s. Output file(s): %s",
                                     args.input->Name().c_str(), joinStrings(names, ", ").c_str());
  display.finishProgress(summary);
  return names;
}
