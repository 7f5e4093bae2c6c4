#include "commands/whole_image.h"

#include "engine/hash_registry.h"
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
  if (!whole || jobs <= 1) return std::nullopt;
  return "cannot calculate whole image digests with more than one job";
}
