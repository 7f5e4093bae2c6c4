#include "engine/hash_ranges.h"

#include "engine/hasher.h"
#include "engine/segment_workers.h"

namespace {

std::vector<digestAlgorithm> algorithmsOf(const std::vector<hashContainer>& containers) {
  std::vector<digestAlgorithm> algorithms;
  for (const hashContainer& c : containers) algorithms.push_back(c.algorithm);
  return algorithms;
}

}  // namespace

int64_t rangesAhead(int jobs, const std::vector<hashContainer>& containers) {
  if (jobs == 1) return 1;
  return planForJobs(jobs, algorithmsOf(containers)).window;
}

std::vector<chanPtr<segment>> hashRanges(taskGroup& tasks, firstError& errs, inputFile& input, int jobs,
                                         const std::vector<hashContainer>& containers,
                                         chanPtr<readRange> ranges, progressFunc progress,
                                         int64_t inputSize) {
  std::vector<chanPtr<segment>> out;
  if (jobs != 1) {
    std::vector<digestAlgorithm> algorithms = algorithmsOf(containers);
    workersPlan plan = planForJobs(jobs, algorithms);
    plan.inputSize = inputSize;
    // Called once the segments before the failed range have been delivered.
    return hashSegmentsInParallel(tasks, input, algorithms, plan, ranges, std::move(progress),
                                  [&errs](const Error& err) { errs.check(err); });
  }
  std::vector<chanPtr<segmentChunk>> chunks = readFile(tasks, errs, input, kReadBlockSize,
                                                       static_cast<int>(containers.size()), ranges, progress,
                                                       inputSize);
  for (size_t i = 0; i < chunks.size(); i++) {
    out.push_back(calculateHash(tasks, errs, containers[i], chunks[i]));
  }
  return out;
}
