#include "commands/calc.h"

#include "base/channel.h"
#include "base/fatal.h"
#include "base/strings.h"
#include "commands/calc_tasks.h"
#include "commands/whole_image.h"
#include "engine/hash_registry.h"
#include "engine/hasher.h"
#include "engine/reader.h"
#include "progress/progress.h"

namespace {

constexpr size_t kMaxHashes = 2;

}  // namespace

calcResult calc(calcArgs& args, bool showProgress) {
  if (args.hashNames.size() > kMaxHashes) fatal("cannot calculate more than two hashes simultaneously");
  std::vector<hashContainer> containers = getHashContainersByNames(args.hashNames);
  progressCallbacks display = getProgress(showProgress, *args.input);
  int64_t size = fileSize(*args.input);

  // With --whole each algorithm has a second consumer of the same blocks,
  // after the segment hashers: its digest is never reset.
  size_t hashers = containers.size();
  chanPtr<readRange> readRanges = produceReadRanges(args.segmentSize, size);
  std::vector<chanPtr<segmentChunk>> chunks =
      readFile(*args.input, kReadBlockSize, static_cast<int>(hashers * (args.whole ? 2 : 1)),
               readRanges, display.progress);
  std::vector<chanPtr<wholeDigest>> wholes;
  if (args.whole) {
    wholes = startWholeDigests(args.hashNames, {chunks.begin() + hashers, chunks.end()}, size);
  }

  // The output files live until the process ends; lines are flushed one by
  // one, so nothing is left to close.
  static std::vector<std::unique_ptr<outputFile>> outputs;
  calcResult result;
  result.outputs.resize(hashers);
  waitGroup wg;
  wg.add(static_cast<int>(hashers));
  for (size_t i = 0; i < hashers; i++) {
    chanPtr<segment> calculatedHashes = calculateHash(containers[i], chunks[i]);
    outputs.push_back(args.createOutputFile(containers[i].name + ".csv"));
    writeFile(*outputs.back(), calculatedHashes, wg);
    result.outputs[i] = outputs.back()->Name();
  }
  wg.wait();
  result.wholes = collectWholeDigests(wholes);

  std::string summary = formatString("Segment hashes calculated. \nInput file: %s. Output file(s): %s",
                                     args.input->Name().c_str(), joinStrings(result.outputs, ", ").c_str());
  for (const wholeDigest& d : result.wholes) summary.append("\n").append(wholeDigestLine(d));
  display.finishProgress(summary);
  return result;
}
