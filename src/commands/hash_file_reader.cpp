#include "commands/hash_file_reader.h"

#include <memory>

#include "base/strings.h"
#include "results/csv_reader.h"
#include "results/segment_line.h"

namespace {

// A hash file whose reads keep failing would otherwise yield error lines
// without end: the reader gives up on a line after this many failed reads in
// a row, and so does this task after this many broken lines in a row.
constexpr int kMaxReadFailuresInARow = csvReader::kMaxFailedReadsInARow;

struct hashFileTask {
  firstError* errs;
  chanPtr<readRange> ranges;
  chanPtr<segment> segments;
  std::shared_ptr<csvReader> reader;
  int64_t dataEndSector;
};

// The byte range of a line's sectors; nullopt when it leaves 64-bit range.
std::optional<readRange> sectorsToBytes(int64_t startLba, int64_t endLba) {
  int64_t start, count, length;
  if (__builtin_mul_overflow(startLba, kSectorSize, &start)) return std::nullopt;
  if (__builtin_sub_overflow(endLba, startLba, &count)) return std::nullopt;
  if (__builtin_add_overflow(count, 1, &count)) return std::nullopt;
  if (__builtin_mul_overflow(count, kSectorSize, &length)) return std::nullopt;
  return readRange{start, length};
}

std::string rangeError(const segmentLine& l) {
  return formatString("segment with range (%lld, %lld) exceeds input file range",
                      static_cast<long long>(l.startLba), static_cast<long long>(l.endLba));
}

void sendLine(hashFileTask& t, segmentLine& l, int64_t line) {
  Error err = l.err;
  // A range that starts before the image is as unusable as one that ends after it.
  if (l.startLba < 0 || l.endLba > t.dataEndSector) err = rangeError(l);
  std::optional<readRange> bytes = sectorsToBytes(l.startLba, l.endLba);
  if (!err && !bytes) err = rangeError(l);
  segment seg;
  if (bytes) {
    seg.start = bytes->start;
    seg.length = bytes->length;
  }
  seg.hash = std::move(l.hash);
  if (err) {
    seg.err = formatString("Error in line %lld: %s", static_cast<long long>(line), err->c_str());
  } else if (!t.errs->failed()) {
    t.ranges->send(*bytes);  // once the run has failed, no range is read
  }
  t.segments->send(std::move(seg));
}

void run(hashFileTask t) {
  int failuresInARow = 0;
  for (int64_t line = 1;; line++) {
    segmentLine l = readSegmentLine(*t.reader);
    if (l.eof) break;
    failuresInARow = l.readFailed ? failuresInARow + 1 : 0;
    std::string failure = l.readFailed && l.err ? *l.err : std::string();
    bool unreadable = l.unreadable;
    sendLine(t, l, line);
    if (unreadable || failuresInARow >= kMaxReadFailuresInARow) {
      t.errs->set(formatString("hash file cannot be read (%d failed reads in a row): %s", kMaxReadFailuresInARow,
                               failure.c_str()));
      break;
    }
  }
  t.segments->close();
  t.ranges->close();
}

// A piece names the sectors it touches in every message.
std::string pieceRangeError(const readRange& r) {
  sectorRange s = touchedSectors(r.start, r.length);
  return formatString("segment with range (%lld, %lld) exceeds input file range",
                      static_cast<long long>(s.startLba), static_cast<long long>(s.endLba));
}

void sendPiece(hashFileTask& t, listedPiece& p, int64_t dataSize) {
  readRange bytes = pieceBytes(p, dataSize);
  segment seg;
  seg.start = bytes.start;
  seg.length = bytes.length;
  seg.hash = std::move(p.hash);
  int64_t end = 0;
  bool outside = bytes.start < 0 || bytes.length < 0 || __builtin_add_overflow(bytes.start, bytes.length, &end) ||
                 end > dataSize;
  if (p.err) {
    seg.err = p.err;
  } else if (outside) {
    seg.err = formatString("Error in line %lld: %s", static_cast<long long>(p.line), pieceRangeError(bytes).c_str());
  } else if (!t.errs->failed()) {
    t.ranges->send(bytes);
  }
  t.segments->send(std::move(seg));
}

}  // namespace

readRange pieceBytes(const listedPiece& piece, int64_t dataSize) {
  readRange r{piece.start, piece.length};
  int64_t end = 0;
  if (!piece.toEnd || __builtin_add_overflow(piece.start, piece.length, &end)) return r;
  if (dataSize > end && dataSize - end < kSectorSize) r.length = dataSize - piece.start;
  return r;
}

std::pair<chanPtr<readRange>, chanPtr<segment>> readPiecesFromFile(taskGroup& tasks, firstError& errs,
                                                                   std::shared_ptr<peerPieces> pieces,
                                                                   int64_t dataSize, size_t ahead) {
  hashFileTask t{&errs, makeChannel<readRange>(kLineQueue), makeChannel<segment>(ahead), nullptr, 0};
  auto result = std::make_pair(t.ranges, t.segments);
  tasks.start([t, pieces, dataSize]() mutable {
    while (std::optional<listedPiece> p = pieces->next()) sendPiece(t, *p, dataSize);
    if (pieces->failure()) t.errs->set("hash file cannot be read: " + *pieces->failure());
    t.segments->close();
    t.ranges->close();
  });
  return result;
}

std::pair<chanPtr<readRange>, chanPtr<segment>> readHashesFromFile(taskGroup& tasks, firstError& errs,
                                                                   inputFile& hashes, int64_t dataSize,
                                                                   size_t ahead) {
  hashFileTask t{&errs, makeChannel<readRange>(kLineQueue), makeChannel<segment>(ahead),
                 std::make_shared<csvReader>(hashes), bytesToSectors(0, dataSize).endLba};
  auto result = std::make_pair(t.ranges, t.segments);
  tasks.start([t] { run(t); });
  return result;
}
