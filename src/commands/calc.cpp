#include "commands/calc.h"

#include "base/channel.h"
#include "base/fatal.h"
#include "base/strings.h"
#include "commands/calc_tasks.h"
#include "engine/hash_registry.h"
#include "engine/hash_ranges.h"
#include "progress/progress.h"

namespace {

constexpr size_t kMaxHashes = 2;

}  // namespace

std::vector<std::string> calc(calcArgs& args, bool showProgress) {
  if (args.hashNames.size() > kMaxHashes) fatal("cannot calculate more than two hashes simultaneously");
  std::vector<hashContainer> containers = getHashContainersByNames(args.hashNames);
  progressCallbacks display = getProgress(showProgress, *args.input);
  int64_t size = fileSize(*args.input);

  chanPtr<readRange> readRanges = produceReadRanges(args.segmentSize, size);
  std::vector<chanPtr<segment>> calculated =
      hashRanges(*args.input, args.jobs, containers, readRanges, display.progress);

  // The output files live until the process ends; lines are flushed one by
  // one, so nothing is left to close.
  static std::vector<std::unique_ptr<outputFile>> outputs;
  std::vector<std::string> names(containers.size());
  waitGroup wg;
  wg.add(static_cast<int>(containers.size()));
  for (size_t i = 0; i < calculated.size(); i++) {
    outputs.push_back(args.createOutputFile(containers[i].name + ".csv"));
    writeFile(*outputs.back(), calculated[i], wg);
    names[i] = outputs.back()->Name();
  }
  wg.wait();

  std::string summary = formatString("Segment hashes calculated. \nInput file: %s. Output file(s): %s",
                                     args.input->Name().c_str(), joinStrings(names, ", ").c_str());
  display.finishProgress(summary);
  return names;
}
