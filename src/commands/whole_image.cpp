#include "commands/whole_image.h"

#include "engine/hash_ranges.h"
#include "engine/hash_registry.h"
#include "engine/hasher.h"
#include "results/hex.h"

std::vector<chanPtr<wholeDigest>> startWholeDigests(taskGroup& tasks,
                                                    const std::vector<std::string>& hashNames,
                                                    const std::vector<chanPtr<segmentChunk>>& chunks,
                                                    int64_t imageSize) {
  std::vector<hashContainer> containers = getHashContainersByNames(hashNames);
  std::vector<chanPtr<wholeDigest>> started;
  for (size_t i = 0; i < containers.size(); i++) {
    started.push_back(digestWhole(tasks, containers[i], chunks[i], imageSize));
  }
  return started;
}

std::vector<wholeDigest> collectWholeDigests(const std::vector<chanPtr<wholeDigest>>& started) {
  std::vector<wholeDigest> digests;
  for (const chanPtr<wholeDigest>& ch : started) digests.push_back(ch->receive().value_or(wholeDigest{}));
  return digests;
}

std::string wholeDigestLine(const wholeDigest& d) {
  if (!d.reason.empty()) return "Whole image digest not computed: " + d.reason;
  return "Whole image " + d.name + ": " + hexEncode(d.hash);
}

Error wholeDigestRefusal(bool whole, int jobs) {
  if (!whole || jobs == 1) return std::nullopt;
  return "cannot calculate whole image digests with more than one job";
}

std::vector<chanPtr<segment>> hashRangesAndWhole(taskGroup& tasks, firstError& errs, inputFile& input, int jobs,
                                                 bool whole,
                                                 const std::vector<hashContainer>& containers,
                                                 chanPtr<readRange> ranges, progressFunc progress,
                                                 int64_t imageSize, int64_t inputSize,
                                                 std::vector<chanPtr<wholeDigest>>* wholes) {
  if (!whole) return hashRanges(tasks, errs, input, jobs, containers, ranges, std::move(progress), inputSize);
  // One reader, two consumers per algorithm: the segment hasher first, then
  // the whole-image digest of the same blocks.
  size_t hashers = containers.size();
  std::vector<chanPtr<segmentChunk>> chunks =
      readFile(tasks, errs, input, kReadBlockSize, static_cast<int>(2 * hashers), ranges, std::move(progress),
               inputSize);
  std::vector<std::string> names;
  std::vector<chanPtr<segment>> segments;
  for (size_t i = 0; i < hashers; i++) {
    names.push_back(containers[i].name);
    segments.push_back(calculateHash(tasks, errs, containers[i], chunks[i]));
  }
  *wholes = startWholeDigests(tasks, names, {chunks.begin() + static_cast<std::ptrdiff_t>(hashers), chunks.end()},
                              imageSize);
  return segments;
}
