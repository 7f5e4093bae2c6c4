#include "results/listed_ranges.h"

#include <algorithm>

#include "base/strings.h"
#include "engine/hash_registry.h"
#include "results/segment_line.h"

namespace {

int64_t sectorsUpTo(int64_t end) { return end / kSectorSize + (end % kSectorSize > 0 ? 1 : 0); }

// A segment hash file's line: whole sectors, the last one maybe partial.
std::optional<listedRange> ofSectors(int64_t startLba, int64_t endLba) {
  listedRange r;
  if (startLba < 0 || endLba >= INT64_MAX / kSectorSize || startLba >= INT64_MAX / kSectorSize) return std::nullopt;
  r.start = startLba * kSectorSize;
  r.endMax = (endLba + 1) * kSectorSize;
  r.endMin = endLba >= startLba ? endLba * kSectorSize + 1 : r.endMax;
  return r;
}

std::optional<listedRange> ofPiece(const listedPiece& p) {
  listedRange r;
  int64_t end = 0;
  if (p.start < 0 || p.length < 0 || __builtin_add_overflow(p.start, p.length, &end) || end > INT64_MAX - kSectorSize)
    return std::nullopt;
  r.start = p.start;
  r.endMin = end;
  r.endMax = p.toEnd ? end + kSectorSize - 1 : end;
  return r;
}

}  // namespace

int64_t listedRange::firstSector() const { return start / kSectorSize; }

int64_t listedRange::lastSector() const { return std::max(sectorsUpTo(endMin), firstSector() + 1) - 1; }

bool sameRange(const listedRange& a, const listedRange& b) {
  return a.start == b.start && a.endMin <= b.endMax && b.endMin <= a.endMax;
}

Error listedRanges::open(inputFile& in, std::unique_ptr<listedRanges>* out) {
  auto ranges = std::make_unique<listedRanges>();
  if (Error err = peekPeerFormat(in, &ranges->format_)) return err;
  ranges->in_ = &in;
  if (ranges->format_ != peerFormat::none) {
    ranges->peer_ = std::make_unique<peerPieces>(ranges->format_, in);
    if (Error err = ranges->peer_->survey()) return err;
    for (const std::string& a : ranges->peer_->listed().algorithms)
      if (std::find(knownHashNames().begin(), knownHashNames().end(), a) != knownHashNames().end())
        ranges->algorithms_.push_back(a);
  } else {
    csvReader first(in);
    segmentLine l = readSegmentLine(first);
    if (l.eof) return "file with segment hashes is invalid";
    if (l.err) return l.err;
    hashContainer hc;
    if (Error err = getHashContainerByHash(l.hash, &hc)) return err;
    ranges->algorithms_ = {hc.name};
    if (Error err = in.Seek(0, seekFrom::start).err) return err;
    ranges->reader_ = std::make_unique<csvReader>(in);
  }
  *out = std::move(ranges);
  return std::nullopt;
}

Error listedRanges::choose(const std::string& algorithm) {
  std::string chosen;
  if (format_ == peerFormat::none) return std::nullopt;
  return peer_->choose(algorithm, &chosen);
}

std::optional<listedRange> listedRanges::next() {
  return format_ == peerFormat::none ? nextOwn() : nextPiece();
}

listedRange listedRanges::inOrder(std::optional<listedRange> range, int64_t line) {
  listedRange r = range.value_or(listedRange{});
  if (!range) {
    r.err = formatString("Error in line %lld: a range outside 64-bit offsets", static_cast<long long>(line));
  } else if (r.start < endSoFar_) {
    r.err = formatString("Error in line %lld: a range that begins before the one above it ends",
                         static_cast<long long>(line));
  } else {
    endSoFar_ = r.endMin;
  }
  return r;
}

std::optional<listedRange> listedRanges::nextOwn() {
  segmentLine l = readSegmentLine(*reader_);
  if (l.eof) return std::nullopt;
  line_++;
  if (l.unreadable) {
    failure_ = l.err;
    return std::nullopt;
  }
  listedRange r;
  if (l.err) {
    r.err = formatString("Error in line %lld: %s", static_cast<long long>(line_), l.err->c_str());
  } else {
    r = inOrder(ofSectors(l.startLba, l.endLba), line_);
  }
  r.hash = std::move(l.hash);
  return r;
}

std::optional<listedRange> listedRanges::nextPiece() {
  std::optional<listedPiece> p = peer_->next();
  if (!p) {
    failure_ = peer_->failure();
    return std::nullopt;
  }
  listedRange r;
  if (p->err) {
    r.err = p->err;
  } else {
    r = inOrder(ofPiece(*p), p->line);
  }
  r.hash = std::move(p->hash);
  return r;
}
