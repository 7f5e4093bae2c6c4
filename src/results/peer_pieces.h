// Another tool's file of piecewise digests (results/peer_hashes.h), read as
// a verify or a comparison goes rather than held whole: survey() reads it
// through once for what it lists, then next() gives the pieces of the chosen
// algorithm and every unusable line, in the file's order. A DFXML file is
// the exception: its pieces are read whole by the XML library.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "base/error.h"
#include "base/files.h"
#include "results/line_reader.h"
#include "results/peer_hashes.h"

class peerPieces {
 public:
  peerPieces(peerFormat format, inputFile& in);

  // Reads the file through: its algorithms, the images it names, its
  // whole-image digests. The failure when no line could be judged or the
  // file cannot be read.
  Error survey();
  // What survey found; no pieces.
  const peerHashes& listed() const { return listed_; }
  // The bytes of the first usable piece of an algorithm; nullopt for none.
  std::optional<std::pair<int64_t, int64_t>> firstPiece(const std::string& algorithm) const;

  // Keeps one algorithm (empty: the strongest listed) and starts the pieces
  // again from the top; *chosen gets its name.
  Error choose(const std::string& algorithm, std::string* chosen);
  // The next piece or unusable line; nullopt at the end or on a read failure.
  std::optional<listedPiece> next();
  // A read failure that ended the pieces early.
  const Error& failure() const { return failure_; }

 private:
  Error surveyLines();
  // Reads lines until a piece is ready or the file ends.
  void readAhead();
  void take(peerHashes& batch);

  peerFormat format_;
  inputFile& in_;
  lineReader lines_;
  peerHashes listed_;
  std::map<std::string, std::pair<int64_t, int64_t>> first_;
  std::string chosen_;
  std::unique_ptr<peerLineParser> parser_;
  size_t index_ = 0;
  bool ended_ = false;
  // Pieces read and not yet given; the last usable one waits for the next
  // (or the end) where the format's last piece ends with the image.
  std::deque<listedPiece> ready_;
  std::optional<size_t> undecided_;
  peerHashes whole_;  // DFXML: every piece
  size_t wholeNext_ = 0;
  Error failure_;
};
