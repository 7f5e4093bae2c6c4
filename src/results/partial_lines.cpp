#include "results/partial_lines.h"

#include <algorithm>

#include "base/strings.h"
#include "engine/segment.h"
#include "results/hex.h"
#include "results/segment_line.h"

namespace {

constexpr size_t kReadBlock = 65536;
// Longer than any line calc writes (128 hex digits, two 19-digit numbers).
constexpr size_t kLongestLine = 512;

// Collects what calc's writer would write.
class textOutput : public outputFile {
 public:
  Error Close() override { return std::nullopt; }
  const std::string& Name() const override { return name_; }
  writeResult Write(std::span<const uint8_t> bytes) override {
    text_.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return {static_cast<int64_t>(bytes.size()), std::nullopt};
  }
  Error Sync() override { return std::nullopt; }
  Error Truncate(int64_t size) override {
    text_.resize(static_cast<size_t>(size));
    return std::nullopt;
  }
  const std::string& text() const { return text_; }

 private:
  std::string name_ = "line";
  std::string text_;
};

class lineChecker {
 public:
  lineChecker(const segmentLayout& layout, const std::string& name) : layout_(layout), name_(name) {}

  // line holds its CR LF.
  Error check(int64_t index, const std::string& line, std::vector<uint8_t>* digest) const {
    if (index * layout_.segmentSize >= layout_.imageSize) {
      return "cannot resume: " + name_ + " lists more segments than the image holds: it was not written for this image";
    }
    size_t hexLength = 2 * layout_.digestLength;
    std::string hex = line.substr(0, std::min(hexLength, line.size()));
    // The line must be the one calc writes: lower-case hex among the rest.
    std::optional<std::vector<uint8_t>> decoded = hexDecode(hex);
    if (decoded && decoded->size() == layout_.digestLength && line == expectedSegmentLine(layout_, index, *decoded)) {
      *digest = *decoded;
      return std::nullopt;
    }
    if (index == 0) {
      return formatString("cannot resume: %s was not written with segments of %lld bytes over this image", name_.c_str(),
                          static_cast<long long>(layout_.segmentSize));
    }
    return formatString("cannot resume: line %lld of %s is not the line of segment %lld of this image",
                        static_cast<long long>(index + 1), name_.c_str(), static_cast<long long>(index + 1));
  }

 private:
  const segmentLayout& layout_;
  const std::string& name_;
};

}  // namespace

std::string expectedSegmentLine(const segmentLayout& layout, int64_t index, const std::vector<uint8_t>& digest) {
  int64_t start = index * layout.segmentSize;
  segment seg{start, std::min(layout.segmentSize, layout.imageSize - start), digest, std::nullopt};
  textOutput text;
  csvWriter writer(text);
  if (writeSegmentLine(writer, seg)) return std::string();
  return text.text();
}

partialLines readPartialLines(inputFile& file, const segmentLayout& layout, int64_t most, digestEngine* running) {
  partialLines kept;
  lineChecker checker(layout, file.Name());
  std::vector<uint8_t> block(kReadBlock);
  std::string line;
  while (kept.lines < most) {
    readResult r = file.Read(block);
    if (r.err) {
      kept.err = r.err;
      return kept;
    }
    if (r.eof || r.n == 0) break;
    for (int64_t i = 0; i < r.n && kept.lines < most; i++) {
      line.push_back(static_cast<char>(block[static_cast<size_t>(i)]));
      if (line.back() != '\n' && line.size() <= kLongestLine) continue;
      if (Error err = checker.check(kept.lines, line, &kept.lastDigest)) {
        kept.err = err;
        return kept;
      }
      if (Error err = running ? running->write(std::span(reinterpret_cast<const uint8_t*>(line.data()), line.size()))
                              : std::nullopt) {
        kept.err = err;
        return kept;
      }
      kept.lines++;
      kept.bytes += static_cast<int64_t>(line.size());
      line.clear();
    }
  }
  return kept;
}
