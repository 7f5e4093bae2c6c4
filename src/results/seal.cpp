#include "results/seal.h"

#include <charconv>

#include "base/strings.h"
#include "results/hex.h"

namespace {

const char* const kFirstLine = "quarnel seal 1";
constexpr size_t kReadBlock = 65536;

std::string lineOf(const std::string& text) { return text + "\r\n"; }

bool parseCount(std::string_view text, int64_t* value) {
  if (text.empty()) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *value);
  return ec == std::errc() && end == text.data() + text.size() && *value >= 0;
}

// Reads the seal's whole lines, each without its CR LF; a last line
// without one is left out.
Error wholeLines(inputFile& file, std::vector<std::string>* lines) {
  std::vector<uint8_t> block(kReadBlock);
  std::string line;
  for (;;) {
    readResult r = file.Read(block);
    if (r.err) return r.err;
    if (r.eof || r.n == 0) return std::nullopt;
    for (int64_t i = 0; i < r.n; i++) {
      line.push_back(static_cast<char>(block[static_cast<size_t>(i)]));
      if (!line.ends_with("\r\n")) continue;
      line.resize(line.size() - 2);
      lines->push_back(std::move(line));
      line.clear();
    }
  }
}

class sealParser {
 public:
  sealParser(const std::string& name, std::string_view unit) : name_(name), unit_(std::string(unit) + ",") {}

  void parse(const std::vector<std::string>& lines, sealContents* seal) {
    size_t at = 0;
    int64_t end = 0;
    auto field = [&](const char* key, std::string* value) {
      std::string prefix = std::string(key) + ",";
      if (at >= lines.size() || !lines[at].starts_with(prefix)) return false;
      *value = lines[at].substr(prefix.size());
      end += static_cast<int64_t>(lines[at++].size() + 2);
      return true;
    };
    std::string segment, image;
    if (lines.empty() || lines[0] != kFirstLine) return fail(seal, 1);
    end += static_cast<int64_t>(lines[at++].size() + 2);
    if (!field("hash", &seal->head.hashName)) return fail(seal, at + 1);
    if (!field("segment size", &segment) || !parseCount(segment, &seal->head.segmentSize)) return fail(seal, at);
    if (!field("image size", &image) || !parseCount(image, &seal->head.imageSize)) return fail(seal, at);
    for (std::string source; field("source", &source);) seal->head.sources.push_back(source);
    if (seal->head.sources.empty()) return fail(seal, at + 1);
    for (std::string target; field("target", &target);) seal->head.targets.push_back(target);
    seal->headBytes = end;
    if (at == lines.size()) return;
    if (at + 1 != lines.size() || !record(lines[at], seal)) return fail(seal, at + 1);
  }

 private:
  bool record(const std::string& line, sealContents* seal) {
    if (!line.starts_with(unit_)) return false;
    size_t from = unit_.size();
    size_t comma = line.find(',', from);
    int64_t count = 0;
    if (comma == std::string::npos || !parseCount(std::string_view(line).substr(from, comma - from), &count)) {
      return false;
    }
    std::optional<std::vector<uint8_t>> digest = hexDecode(std::string_view(line).substr(comma + 1));
    if (count == 0 || !digest || digest->size() != 32) return false;
    seal->lines = count;
    seal->digest = *digest;
    return true;
  }

  void fail(sealContents* seal, size_t line) {
    seal->err = formatString("line %zu of %s is not a line of a seal", line, name_.c_str());
  }

  const std::string& name_;
  std::string unit_;  // the record's first field and its comma
};

}  // namespace

std::string sealName(const std::string& partialFileName) { return partialFileName + ".seal"; }

std::string sealHeadText(const sealHead& head) {
  std::string text = lineOf(kFirstLine) + lineOf("hash," + head.hashName) +
                     lineOf(formatString("segment size,%lld", static_cast<long long>(head.segmentSize))) +
                     lineOf(formatString("image size,%lld", static_cast<long long>(head.imageSize)));
  for (const std::string& source : head.sources) text += lineOf("source," + source);
  for (const std::string& target : head.targets) text += lineOf("target," + target);
  return text;
}

std::string sealTargetFacts(const fileId& id) {
  if (!id.known) return "unknown";
  return formatString("file,%llu,%llu", static_cast<unsigned long long>(id.device),
                      static_cast<unsigned long long>(id.file));
}

sealContents readSeal(inputFile& file, std::string_view unit) {
  sealContents seal;
  std::vector<std::string> lines;
  if (Error err = wholeLines(file, &lines)) {
    seal.err = err;
    return seal;
  }
  sealParser(file.Name(), unit).parse(lines, &seal);
  return seal;
}

std::unique_ptr<digestEngine> newSealDigest() { return newDigestEngine(digestAlgorithm::sha256); }

lineSeal::lineSeal(outputFile& seal, std::shared_ptr<digestEngine> running, int64_t lines, int64_t headBytes,
                   std::string_view unit)
    : seal_(seal), running_(std::move(running)), lines_(lines), headBytes_(headBytes), unit_(unit) {}

void lineSeal::add(std::span<const uint8_t> bytes) {
  if (!err_) err_ = running_->write(bytes);
}

Error lineSeal::sealMore(int64_t count) {
  lines_ += count;
  return reseal();
}

// Written again in place, in one write of the same size: the seal stays
// the same size while the run goes, so a full disk never fails its write,
// and a run killed at any moment leaves the old record or the new one,
// never none.
Error lineSeal::reseal() {
  std::vector<uint8_t> digest;
  if (!err_) err_ = running_->sum(&digest);
  if (err_) return err_;
  std::string record =
      lineOf(unit_ + formatString(",%020lld,", static_cast<long long>(lines_)) + hexEncode(digest));
  writeResult r = seal_.WriteAt(headBytes_, std::span(reinterpret_cast<const uint8_t*>(record.data()), record.size()));
  return r.err;
}
