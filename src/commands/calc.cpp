#include "commands/calc.h"

#include "base/channel.h"
#include "base/fatal.h"
#include "base/strings.h"
#include "base/tasks.h"
#include "commands/calc_tasks.h"
#include "commands/whole_image.h"
#include "engine/hash_registry.h"
#include "engine/hasher.h"
#include "engine/reader.h"
#include "progress/progress.h"

namespace {

// One hasher and one writer per digest, all fed by one reader; with --whole
// each digest has a second consumer of the same blocks, after the segment
// hashers, whose engine is never reset. The files are created one by one as
// their pipelines start.
std::vector<chanPtr<wholeDigest>> startPipelines(taskGroup& tasks, calcArgs& args,
                                                 std::vector<hashContainer>& containers,
                                                 const progressCallbacks& display,
                                                 std::vector<std::unique_ptr<outputFile>>& outputs) {
  int64_t size = fileSize(*args.input);
  size_t hashers = containers.size();
  chanPtr<readRange> readRanges = produceReadRanges(tasks, args.segmentSize, size);
  std::vector<chanPtr<segmentChunk>> chunks =
      readFile(tasks, *args.input, kReadBlockSize, static_cast<int>(hashers * (args.whole ? 2 : 1)),
               readRanges, display.progress);
  std::vector<chanPtr<wholeDigest>> wholes;
  if (args.whole) {
    wholes = startWholeDigests(tasks, args.hashNames, {chunks.begin() + hashers, chunks.end()}, size);
  }
  for (size_t i = 0; i < hashers; i++) {
    chanPtr<segment> calculatedHashes = calculateHash(tasks, containers[i], chunks[i]);
    outputs.push_back(args.createOutputFile(containers[i].name));
    writeFile(tasks, *outputs.back(), calculatedHashes);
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
