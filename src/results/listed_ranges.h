// The ranges a hash file lists, one at a time, whatever wrote it: a segment
// hash file read line by line, or another tool's piecewise digests
// (results/peer_pieces.h) read piece by piece. For comparing two hash files without
// the image.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/files.h"
#include "results/csv_reader.h"
#include "results/peer_pieces.h"

// One listed range in bytes. Where the file does not say its exact end
// (a segment hash file counts a partial last sector as whole, dc3dd leaves
// it out), the true end lies anywhere from endMin to endMax.
struct listedRange {
  int64_t start = 0;
  int64_t endMin = 0;  // exclusive
  int64_t endMax = 0;  // exclusive
  std::vector<uint8_t> hash;
  Error err;  // an unusable line: "Error in line N: ..."

  // The sectors it names: from its first to the one its last byte is in.
  int64_t firstSector() const;
  int64_t lastSector() const;
};

// Both may be the same range of the image: the same start, ends that can agree.
bool sameRange(const listedRange& a, const listedRange& b);

class listedRanges {
 public:
  // Reads what is needed to know the file's format and algorithms; the
  // error of a file that lists nothing usable.
  static Error open(inputFile& in, std::unique_ptr<listedRanges>* out);

  // The algorithms it lists, lower case.
  const std::vector<std::string>& algorithms() const { return algorithms_; }
  const char* formatName() const { return peerFormatName(format_); }
  // Keeps the digests of one algorithm of those it lists (another tool's
  // file) and starts its pieces from the top.
  Error choose(const std::string& algorithm);
  // The next range in the file's order; nullopt at its end. A range that
  // begins before the one before it ends is an unusable line.
  std::optional<listedRange> next();
  // A read failure that ended the file early.
  const Error& failure() const { return failure_; }

 private:
  std::optional<listedRange> nextOwn();
  std::optional<listedRange> nextPiece();
  // The range, or the unusable line of one outside 64-bit offsets or out of order.
  listedRange inOrder(std::optional<listedRange> range, int64_t line);

  peerFormat format_ = peerFormat::none;
  std::vector<std::string> algorithms_;
  inputFile* in_ = nullptr;
  std::unique_ptr<csvReader> reader_;
  int64_t line_ = 0;
  std::unique_ptr<peerPieces> peer_;
  int64_t endSoFar_ = 0;
  Error failure_;
};
