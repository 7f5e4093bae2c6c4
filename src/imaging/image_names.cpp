#include "imaging/image_names.h"

#include <algorithm>
#include <optional>

#include "base/strings.h"
#include "imaging/image_writer.h"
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

// A target names a split set by a counter after a dot only (NAME.001,
// NAME.000, NAME.aa): a target named like split's own dotless names is one
// raw file.
std::optional<splitPartName> dottedFirstPart(const std::string& target) {
  std::optional<splitPartName> part = firstSplitPart(target, platformCounterLetters());
  if (!part || !part->stem.ends_with('.')) return std::nullopt;
  return part;
}

// The part name a split writer goes on with: the one split(1) would give.
std::optional<splitPartName> nextPart(const splitPartName& part) {
  std::vector<splitPartName> next = splitPartsAfter(part);
  if (next.empty()) return std::nullopt;
  return next.front();
}

}  // namespace

bool isFirstPartName(const std::string& target) { return dottedFirstPart(target).has_value(); }

std::string firstPartOfLater(const std::string& target) {
  if (isFirstPartName(target)) return "";
  std::vector<std::string> firsts;
  for (const std::string& first : firstSplitPartsOf(target, platformCounterLetters())) {
    if (isFirstPartName(first)) firsts.push_back(first);
  }
  return joinStrings(firsts, " or ");
}

Error splitPartNames(const std::string& first, int64_t count, std::vector<std::string>* names) {
  names->clear();
  std::optional<splitPartName> part = firstSplitPart(first, platformCounterLetters());
  if (!part) part = splitPartName{first.substr(0, first.find_last_of('.') + 1), first.substr(first.find_last_of('.') + 1)};
  for (int64_t i = 0; i < count; i++) {
    if (!part) {
      return formatString("split target %s: the part names run out after %s; choose a larger --split.",
                          first.c_str(), names->back().c_str());
    }
    names->push_back(part->path());
    part = nextPart(*part);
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
  // Of an image of standard input only the first file is known before
  // it is written; the writer checks the others as it comes to them.
  if (mediaSize == kImageSizeUnknown) {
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
