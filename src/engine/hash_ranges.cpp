#include "engine/hash_ranges.h"

#include "engine/hasher.h"
#include "engine/jobs_probe.h"
#include "engine/lane_buffer.h"
#include "engine/segment_workers.h"

namespace {

std::vector<digestAlgorithm> algorithmsOf(const std::vector<hashContainer>& containers) {
  std::vector<digestAlgorithm> algorithms;
  for (const hashContainer& c : containers) algorithms.push_back(c.algorithm);
  return algorithms;
}

// One whole-image consumer per algorithm, each on its own chunk channel,
// with an engine of its own: the segment hashers reset theirs.
std::vector<chanPtr<wholeDigest>> startWholeDigests(taskGroup& tasks, firstError& errs,
                                                    const std::vector<hashContainer>& containers,
                                                    const std::vector<chanPtr<segmentChunk>>& chunks,
                                                    int64_t imageSize) {
  std::vector<chanPtr<wholeDigest>> started;
  for (size_t i = 0; i < containers.size(); i++) {
    hashContainer fresh{newDigestEngine(containers[i].algorithm), containers[i].name, containers[i].algorithm};
    started.push_back(digestWhole(tasks, errs, std::move(fresh), chunks[i], imageSize));
  }
  return started;
}

}  // namespace

int64_t rangesAhead(int jobs, const std::vector<hashContainer>& containers) {
  if (jobs == 1) return 1;
  if (jobs == kMeasuredJobs) return planForSeekingStorage(jobs, algorithmsOf(containers)).window;
  return planForJobs(jobs, algorithmsOf(containers)).window;
}

std::vector<chanPtr<segment>> hashRanges(taskGroup& tasks, firstError& errs, inputFile& input, int jobs,
                                         const std::vector<hashContainer>& containers,
                                         chanPtr<readRange> ranges, progressFunc progress,
                                         int64_t inputSize, badSectorPolicy badSectors, int64_t blockSize,
                                         jobsProbe* probe) {
  std::vector<chanPtr<segment>> out;
  if (jobs == kMeasuredJobs) {
    probe->blockSize = blockSize;
    return hashRangesMeasured(tasks, errs, input, containers, ranges, std::move(progress), inputSize, badSectors,
                              *probe);
  }
  if (jobs != 1) {
    std::vector<digestAlgorithm> algorithms = algorithmsOf(containers);
    workersPlan plan = planForJobs(jobs, algorithms, readUnit(input), input.ReadingSetsThePace());
    plan.inputSize = inputSize;
    plan.badSectors = badSectors;
    plan.blockSize = blockSize;
    return hashSegmentsInParallel(tasks, errs, input, algorithms, plan, ranges, std::move(progress));
  }
  std::vector<chanPtr<segmentChunk>> chunks = readFile(tasks, errs, input, kReadBlockSize,
                                                       static_cast<int>(containers.size()), ranges, progress,
                                                       inputSize, badSectors);
  for (size_t i = 0; i < chunks.size(); i++) {
    out.push_back(calculateHash(tasks, errs, containers[i], chunks[i], i == 0 ? blockSize : 0));
  }
  return out;
}

std::vector<chanPtr<segment>> hashRangesAndWhole(taskGroup& tasks, firstError& errs, inputFile& input, int jobs,
                                                 bool whole, const std::vector<hashContainer>& containers,
                                                 chanPtr<readRange> ranges, progressFunc progress,
                                                 int64_t imageSize, int64_t inputSize,
                                                 std::vector<chanPtr<wholeDigest>>* wholes,
                                                 badSectorPolicy badSectors, const byteSink* copy,
                                                 jobsProbe* probe, int64_t blockSize) {
  if (jobs != 1 && copy && !whole) {
    workersPlan plan = planForJobs(jobs, algorithmsOf(containers), readUnit(input), input.ReadingSetsThePace());
    plan.inputSize = inputSize;
    plan.badSectors = badSectors;
    plan.copy = *copy;
    plan.blockSize = blockSize;
    return hashSegmentsInParallel(tasks, errs, input, algorithmsOf(containers), plan, ranges, std::move(progress));
  }
  if (!whole && !copy) {
    return hashRanges(tasks, errs, input, jobs, containers, ranges, std::move(progress), inputSize, badSectors,
                      blockSize, probe);
  }
  // One reader, one or two consumers per algorithm: the segment hasher
  // first, then the whole-image digest of the same blocks; the copy last.
  size_t hashers = containers.size();
  size_t digests = whole ? hashers : 0;
  size_t consumers = hashers + digests + (copy ? 1 : 0);
  std::vector<chanPtr<segmentChunk>> chunks =
      readFile(tasks, errs, input, kReadBlockSize, static_cast<int>(consumers), ranges, std::move(progress),
               inputSize, badSectors);
  std::vector<chanPtr<segment>> segments;
  for (size_t i = 0; i < hashers; i++) {
    segments.push_back(calculateHash(tasks, errs, containers[i], chunks[i], i == 0 ? blockSize : 0));
  }
  auto first = chunks.begin() + static_cast<std::ptrdiff_t>(hashers);
  if (whole) {
    *wholes = startWholeDigests(tasks, errs, containers, {first, first + static_cast<std::ptrdiff_t>(digests)},
                                imageSize);
  }
  if (copy) copyChunks(tasks, errs, *copy, chunks.back());
  return segments;
}

std::vector<wholeDigest> collectWholeDigests(const std::vector<chanPtr<wholeDigest>>& started) {
  std::vector<wholeDigest> digests;
  for (const chanPtr<wholeDigest>& ch : started) digests.push_back(ch->receive().value_or(wholeDigest{}));
  return digests;
}

Error wholeDigestRefusal(bool whole, int jobs) {
  if (!whole || jobs == 1) return std::nullopt;
  return "cannot calculate whole image digests with more than one job";
}
