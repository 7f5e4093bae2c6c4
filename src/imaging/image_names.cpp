#include "imaging/image_names.h"

#include <algorithm>

#include "base/strings.h"
#include "media/split_names.h"

namespace {

constexpr int64_t kEwfChunkSize = 64 * 512;
// Beside its bytes, a stored chunk takes its checksum and an entry in each
// of the two offset tables; 16 bytes cover that and the tables' headers.
constexpr int64_t kEwfChunkCost = kEwfChunkSize + 16;
// The sections of a segment other than its chunks and header values (file
// header, volume, hashes, errors, done), with room to spare.
constexpr int64_t kEwfSegmentFixedCost = 64 * 1024;
constexpr int64_t kEwfDefaultSegmentSize = 1500LL * 1024 * 1024;
constexpr int64_t kEwfNumberedSegments = 99;

bool allZeros(const std::string& suffix) {
  return suffix.size() >= 3 && std::all_of(suffix.begin(), suffix.end(), [](char c) { return c == '0'; });
}

std::string suffixAfterDot(const std::string& path) {
  size_t dot = path.find_last_of('.');
  size_t slash = path.find_last_of("/\\");
  if (dot == std::string::npos || (slash != std::string::npos && slash > dot)) return "";
  return path.substr(dot + 1);
}

}  // namespace

bool isFirstPartName(const std::string& target) {
  return isFirstSplitPart(target) || allZeros(suffixAfterDot(target));
}

std::string firstPartOfLater(const std::string& target) {
  if (isFirstPartName(target)) return "";
  return firstSplitPartOf(target);
}

Error splitPartNames(const std::string& first, int64_t count, std::vector<std::string>* names) {
  names->clear();
  std::string name = first;
  for (int64_t i = 0; i < count; i++) {
    if (name.empty()) {
      return formatString("split target %s: the part names run out after %s; choose a larger --split.",
                          first.c_str(), names->back().c_str());
    }
    names->push_back(name);
    name = nextSplitPart(name);
  }
  return std::nullopt;
}

std::string ewfSegmentName(const std::string& target, int64_t number) {
  std::string stem = target.substr(0, target.size() - 3);
  if (number <= kEwfNumberedSegments) return stem + formatString("E%02d", static_cast<int>(number));
  int64_t past = number - kEwfNumberedSegments - 1;
  char last = static_cast<char>('A' + past % 26);
  char middle = static_cast<char>('A' + (past / 26) % 26);
  char first = static_cast<char>('E' + past / (26 * 26));
  return stem + std::string{first, middle, last};
}

int64_t ewfSegmentsAtMost(int64_t mediaSize, int64_t segmentSize, int64_t headerBytes) {
  int64_t size = segmentSize > 0 ? segmentSize : kEwfDefaultSegmentSize;
  int64_t room = size - kEwfSegmentFixedCost - headerBytes;
  int64_t chunksEach = std::max<int64_t>(room / kEwfChunkCost, 1);
  int64_t chunks = (mediaSize + kEwfChunkSize - 1) / kEwfChunkSize;
  return std::max<int64_t>((chunks + chunksEach - 1) / chunksEach, 1);
}

Error imageNames(const std::string& target, const imageTarget& chosen, int64_t mediaSize, int64_t headerBytes,
                 std::vector<std::string>* names) {
  names->clear();
  if (chosen.format == imageFormat::raw) {
    names->push_back(target);
    return std::nullopt;
  }
  if (chosen.format == imageFormat::split) {
    int64_t parts = std::max<int64_t>((mediaSize + chosen.split - 1) / chosen.split, 1);
    return splitPartNames(target, parts, names);
  }
  int64_t segments = ewfSegmentsAtMost(mediaSize, chosen.split, headerBytes);
  for (int64_t n = 1; n <= segments; n++) names->push_back(ewfSegmentName(target, n));
  return std::nullopt;
}
