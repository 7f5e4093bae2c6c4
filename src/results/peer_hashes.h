// Piecewise digests that other forensic tools write of an image: hashdeep's
// and md5deep's piecewise lists, dcfldd's and dc3dd's hash logs, and DFXML
// byte runs with their digests. Each is recognised by its content and read
// into byte ranges of the image, exactly as the tool cut them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/files.h"

enum class peerFormat { none, hashdeep, md5deep, dcfldd, dc3dd, dfxml };

// The format whose marks the start of a file shows; none for anything else
// (a segment hash file among them). head: the file's first bytes.
peerFormat recognisePeerFormat(std::string_view head);

// The format of a file from its first bytes; the file is left at its start.
Error peekPeerFormat(inputFile& in, peerFormat* format);

// "hashdeep", "md5deep", "dcfldd", "dc3dd", "DFXML".
const char* peerFormatName(peerFormat format);

// One piece the file lists: its bytes of the image and one digest, or, for
// an unusable line, the error "Error in line N: <the line>".
struct listedPiece {
  int64_t start = 0;   // bytes
  int64_t length = 0;  // bytes
  // The tool counts whole sectors and its last piece of an image also
  // holds a partial last sector it does not name (dc3dd).
  bool toEnd = false;
  std::string algorithm;  // lower case; empty for an unusable line
  std::vector<uint8_t> hash;
  Error err;
  int64_t line = 0;  // the line of the file it stands in, from 1
};

// A digest of the whole image the file lists beside its pieces.
struct listedWhole {
  std::string algorithm;
  std::vector<uint8_t> hash;
};

struct peerHashes {
  peerFormat format = peerFormat::none;
  std::vector<std::string> algorithms;  // lower case, as listed, each once
  std::vector<std::string> imageNames;  // the images the file names
  std::vector<listedPiece> pieces;      // every algorithm's, in file order
  std::vector<listedWhole> wholes;
};

// Reads one of the line formats a line at a time: each line's pieces, its
// whole-image digests, the algorithms and the images it names go to out as
// they come. An unusable line becomes a piece with its error.
class peerLineParser {
 public:
  explicit peerLineParser(peerFormat format);
  // index: the line's place in the file, from 0.
  void line(std::string_view line, size_t index, peerHashes* out);
  // The lines after this one say nothing more (dc3dd's output sections).
  bool done() const { return done_; }
  // Once every line is read: the failure when the file could not be judged
  // at all (hashdeep without its columns, dc3dd without its input results).
  Error finish() const;

 private:
  void readDc3ddLine(std::string_view line, size_t index, peerHashes* out);

  peerFormat format_;
  std::vector<std::string> columns_;  // hashdeep
  std::string algorithm_;             // dc3dd: the section's current one
  bool inside_ = false;               // dc3dd: in the input section
  bool done_ = false;
};

// Whether the format's last piece of each algorithm ends with the image,
// taking its partial last sector too (dc3dd counts whole sectors only).
bool endsWithImage(peerFormat format);

// Reads a whole text; a failure only when no line could be judged (the
// format not readable in this build, the algorithm list missing). Unusable
// lines come back as pieces with their error.
Error parsePeerHashes(peerFormat format, std::string_view text, peerHashes* out);

// One supported algorithm of those a file lists: the one named (empty: the
// strongest), or the error that says which the file lists.
Error chooseAlgorithm(const std::vector<std::string>& algorithms, const std::string& named, std::string* chosen);

// Higher for a stronger supported algorithm; -1 for one not supported.
int algorithmStrength(const std::string& name);

// Keeps the pieces of one supported algorithm and the unusable lines: the
// one named (empty: the strongest listed), or the error that says which the
// file lists. *chosen gets its name.
Error choosePieces(peerHashes& hashes, const std::string& algorithm, std::string* chosen);

// The text of the whole file; a read failure as its error.
Error readWholeFile(inputFile& in, std::string* text);

// The base name of a path written by any system (after the last / or \).
std::string imageBaseName(std::string_view path);
