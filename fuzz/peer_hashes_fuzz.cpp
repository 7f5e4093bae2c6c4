// Fuzzes the readers of other tools' piecewise digests and the comparison
// of two files' ranges over any content: the format is told from the
// content as verify tells it, or forced by the first byte. Checks that every
// usable piece has bytes inside 64 bits and an algorithm, that choosing one
// keeps only its pieces and the unusable lines, and that the comparison of
// the file with itself finds every range alike and nothing else. Read a
// line at a time through reads of a few bytes, a file gives the pieces the
// whole text gives.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "fuzz_input.h"
#include "results/peer_hashes.h"
#include "results/peer_pieces.h"
#include "results/range_comparison.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

void checkPieces(const peerHashes& h) {
  for (const listedPiece& p : h.pieces) {
    if (p.err) continue;
    check(p.start >= 0 && p.length >= 0 && !p.algorithm.empty() && !p.hash.empty());
  }
}

void checkChoice(peerHashes h) {
  std::string chosen;
  if (choosePieces(h, "", &chosen)) return;
  for (const listedPiece& p : h.pieces) check(p.err || p.algorithm == chosen);
}

bool samePiece(const listedPiece& a, const listedPiece& b) {
  return a.start == b.start && a.length == b.length && a.toEnd == b.toEnd && a.algorithm == b.algorithm &&
         a.hash == b.hash && a.err == b.err && a.line == b.line;
}

// The pieces of the strongest algorithm, streamed, against the whole text's.
void checkStreamed(peerFormat format, const std::string& file, peerHashes whole) {
  std::string chosen;
  if (choosePieces(whole, "", &chosen)) return;
  fuzzInputFile in(file, 7, std::nullopt);
  peerPieces pieces(format, in);
  check(!pieces.survey());
  std::string streamedChoice;
  check(!pieces.choose("", &streamedChoice) && streamedChoice == chosen);
  size_t i = 0;
  while (std::optional<listedPiece> p = pieces.next()) {
    check(i < whole.pieces.size() && samePiece(*p, whole.pieces[i]));
    i++;
  }
  check(i == whole.pieces.size() && !pieces.failure());
}

// The file against itself: alike wherever it is usable.
void checkSelfComparison(const std::string& file) {
  fuzzInputFile a(file, 4096, std::nullopt), b(file, 4096, std::nullopt);
  std::unique_ptr<listedRanges> ra, rb;
  if (listedRanges::open(a, &ra) || listedRanges::open(b, &rb) || ra->algorithms().empty()) return;
  ra->choose(ra->algorithms().front());
  rb->choose(ra->algorithms().front());
  comparisonCounts counts;
  Error err = compareRanges([&] { return ra->next(); }, [&] { return rb->next(); },
                            [](const rangeFinding& f) -> Error {
                              check(f.verdict == rangeVerdict::unusableFirst ||
                                    f.verdict == rangeVerdict::unusableSecond);
                              return std::nullopt;
                            },
                            &counts);
  check(!err && counts.differ == 0 && counts.onlyFirst == 0 && counts.onlySecond == 0 &&
        counts.cutDifferently == 0);
}

}  // namespace

// Data: one byte that forces a format (0: the one the content shows), then
// the file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  std::string file(reinterpret_cast<const char*>(data) + 1, size - 1);
  peerFormat format = recognisePeerFormat(file);
  if (data[0] % 6 != 0) format = static_cast<peerFormat>(data[0] % 6);
  peerHashes h;
  if (!parsePeerHashes(format, file, &h)) {
    checkPieces(h);
    checkChoice(h);
    // Lines longer than the line reader keeps are cut there.
    if (format != peerFormat::dfxml && file.size() < lineReader::kMaxLine) checkStreamed(format, file, h);
  }
  checkSelfComparison(file);
  return 0;
}
