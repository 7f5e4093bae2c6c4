// The seal of a partial segment hash file: a small file written beside it
// while calc runs (NAME.partial.seal), which a resumed run needs to prove
// that the partial file is what the interrupted run wrote, over the image
// as it is now. doc/formats.md describes it.
//
// Its head names the run (hash, segment size, image size) and the identity
// of every file or device the image is read from, taken before the first
// byte is read (base/source_identity.h), and for an acquisition the
// identity of each file of the image it writes. After it, once a line has been
// written, one record, rewritten in place after every line: the number of
// lines written and the SHA-256 of the partial file's bytes up to the end
// of the last of them. A line edited, dropped or moved changes that digest.
// The seal keeps its size as the run goes: it never needs more room on a
// full disk. Every line ends with CR LF; a record without it was torn by
// the end of the run and counts as none.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/files.h"
#include "engine/hash_registry.h"

inline constexpr std::string_view kSealLines = "lines";
inline constexpr std::string_view kSealBlocks = "blocks";

// The seal's own name beside the partial file.
std::string sealName(const std::string& partialFileName);

struct sealHead {
  std::string hashName;
  int64_t segmentSize = 0;
  int64_t imageSize = 0;
  std::vector<std::string> sources;  // the identity facts, in the order the image is read
  // An acquisition's: the identity of each file of the image it writes
  // (a raw or split image), in their order; none for calc.
  std::vector<std::string> targets = {};

  bool operator==(const sealHead&) const = default;
};

std::string sealHeadText(const sealHead& head);

// How a head records one file of an acquisition's image: "file,DEVICE,
// NUMBER" (its number on its file system), "unknown" where the platform
// gives none.
std::string sealTargetFacts(const fileId& id);

// What a seal holds: the lines sealed (0: no record yet) and their digest.
struct sealContents {
  sealHead head;
  int64_t lines = 0;
  std::vector<uint8_t> digest;
  int64_t headBytes = 0;  // the length of the head: where the record starts
  Error err;  // "line N of NAME is not a line of a seal": no seal calc wrote
};

// unit: the word the record starts with, "lines" or "blocks".
sealContents readSeal(inputFile& file, std::string_view unit = kSealLines);

// The digest that seals lines: SHA-256.
std::unique_ptr<digestEngine> newSealDigest();

// Seals the lines of one partial file as they are written: every byte that
// reaches the partial file goes through add(), and after each whole line
// sealLine() rewrites the record.
class lineSeal {
 public:
  // seal holds the head, headBytes long; running has digested the bytes of
  // the first lines lines of the partial file.
  lineSeal(outputFile& seal, std::shared_ptr<digestEngine> running, int64_t lines, int64_t headBytes,
           std::string_view unit = kSealLines);

  void add(std::span<const uint8_t> bytes);
  Error sealLine() { return sealMore(1); }
  // count more units (blocks of a map) added since the last record.
  Error sealMore(int64_t count);
  // The record of the lines sealed so far, written again (a resumed run's,
  // once its partial file is cut after its kept lines).
  Error reseal();

 private:
  outputFile& seal_;
  std::shared_ptr<digestEngine> running_;
  int64_t lines_;
  int64_t headBytes_;
  std::string unit_;
  Error err_;
};
