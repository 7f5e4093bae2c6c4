#include "engine/hash_ranges.h"

#include "base/fatal.h"
#include "engine/hasher.h"
#include "engine/segment_workers.h"

namespace {

std::vector<digestAlgorithm> algorithmsOf(const std::vector<hashContainer>& containers) {
  std::vector<digestAlgorithm> algorithms;
  for (const hashContainer& c : containers) algorithms.push_back(c.algorithm);
  return algorithms;
}

// The segments before the failed range have been delivered by now.
void readFailed(const Error& err) { lnfatal(*err); }

}  // namespace

int64_t rangesAhead(int jobs, const std::vector<hashContainer>& containers) {
  if (jobs == 1) return 1;
  return planForJobs(jobs, algorithmsOf(containers)).window;
}

std::vector<chanPtr<segment>> hashRanges(taskGroup& tasks, inputFile& input, int jobs,
                                         const std::vector<hashContainer>& containers,
                                         chanPtr<readRange> ranges, progressFunc progress) {
  std::vector<chanPtr<segment>> out;
  if (jobs != 1) {
    std::vector<digestAlgorithm> algorithms = algorithmsOf(containers);
    return hashSegmentsInParallel(tasks, input, algorithms, planForJobs(jobs, algorithms), ranges,
                                  std::move(progress), readFailed);
  }
  std::vector<chanPtr<segmentChunk>> chunks =
      readFile(tasks, input, kReadBlockSize, static_cast<int>(containers.size()), ranges, progress);
  for (size_t i = 0; i < chunks.size(); i++) {
    out.push_back(calculateHash(tasks, containers[i], chunks[i]));
  }
  return out;
}
