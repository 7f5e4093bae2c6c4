// The one record that every report is written from: what a calc or verify
// run was asked, what it found range by range, and how it ended. The
// commands fill it; the writers (DFXML, JSON, HTML) only read it, so a
// report never depends on how the run was wired.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "results/span_union.h"

// Sizes in bytes; sectors of 512 bytes, as in the hash and diff files.
inline constexpr int64_t kReportSectorSize = 512;

struct digestFact {
  std::string algorithm;  // lower case: md5, sha1, ...
  std::string hex;        // lower case hexadecimal
};

struct outputFact {
  std::string role;  // "hash file", "diff file", ...
  std::string path;  // as the run names it
  int64_t size = 0;
  std::string sha256;
};

struct sectorSpan {
  int64_t startLba = 0;
  int64_t endLba = -1;  // inclusive
};

// What a changed or unreadable range holds, where the run explained it.
struct explainedFact {
  sectorSpan sectors;
  std::string partition;
  std::string fsType;
  std::string kind;  // content, metadata, slack, unallocated, ...
  std::string path;
  std::string inode;
};

// A partition of the image's partition table, as the map bounds it.
struct partitionFact {
  sectorSpan sectors;
  std::string name;  // "Linux (0x83) at sector 2048, 225280 sectors"
};

enum class rangeOutcome {
  hashed,      // calc: digested
  matched,     // verify: digest equal to the listed one
  different,   // verify: digest differs
  unusable,    // verify: the hash-file line could not be used
  unreadable,  // sectors that could not be read
};

// One range in the order of the hash file (calc: of the segments).
struct rangeFact {
  rangeOutcome outcome = rangeOutcome::hashed;
  bool hasSectors = true;  // false for an unusable line without a range
  sectorSpan sectors;
  int64_t offset = 0;  // byte range within the image
  int64_t length = 0;
  std::vector<digestFact> digests;   // calc: computed; verify: as listed
  std::vector<digestFact> computed;  // verify, a different range: what the image gave
  int64_t line = 0;    // verify: the line of the hash file
  std::string reason;  // unusable: the error text; unreadable: which sectors
};

struct imageFact {
  std::string path;          // as typed
  std::string absolutePath;
  int64_t size = 0;
  int64_t sectorSize = 512;  // the device's logical sector, 512 for files
  std::string device;        // what the platform says of a device; empty for files
};

// A value that the image's container records of its acquisition, as the
// container has it: text from the evidence, escaped by every writer.
struct headerFact {
  std::string name;  // "case number", "evidence number", "examiner", ...
  std::string value;
};

// The container the image is read from (an EWF image with --media): what
// it is, what its header records and the digests it stores.
struct containerFact {
  std::string media;  // "EWF image of 3 segment files, ev.E01 to ev.E03, ..."
  std::vector<headerFact> header;
  std::vector<digestFact> stored;
};

// A digest that the container stores, set against the image's.
struct storedCheckFact {
  std::string algorithm;
  std::string stored;    // hex
  std::string computed;  // hex; empty when not compared
  std::string result;    // "matches", "differs" or "not compared"
  std::string reason;    // not compared: why
};

// Who runs, and how it was asked to: known before the command starts.
struct runOrigin {
  std::string program;
  std::string version;
  std::string revision;
  std::vector<std::string> words;  // the command line, argv[0] first
};

struct runFacts {
  std::string command;  // "calc" or "verify"
  std::string program;
  std::string version;
  std::string build;     // e.g. "linux x86_64"
  std::string revision;  // the source revision, where known
  std::vector<std::string> words;  // the command line, as typed
  std::string host;
  std::string startTime;  // ISO 8601 UTC
  std::string endTime;
  imageFact image;
  int64_t segmentSize = 0;  // calc
  std::vector<std::string> algorithms;
  std::string jobs;
  // Where auto measured the storage: the number it chose and the figures,
  // known at the end ("8 (auto: measured 5.9 GB/s parallel against ...)").
  std::string jobsMeasured;
  std::string hashFile;  // verify: the hash file checked against
  std::string hashFileSha256;
  std::string blockMap;  // verify: the block map used, if any
  std::string blockMapSha256;
  std::vector<outputFact> outputs;
  std::vector<digestFact> wholes;
  std::string wholeReason;  // why no whole digest, when asked for and none
  std::optional<containerFact> container;
  std::vector<storedCheckFact> storedChecks;  // one per stored digest, once the run has ended
  std::vector<sectorSpan> unreadable;
  std::vector<explainedFact> explained;
  std::vector<partitionFact> partitions;  // none without a partition table
  // acquire: the image's files as published, and its read-back's verdict.
  std::vector<std::string> imageFiles;
  std::string imageCheck;
  std::string changeKinds;  // verify --explain: the kinds of change the explained rows show
  std::vector<sectorSpan> changedBlocks;  // verify with a block map: the runs of changed blocks
  // verify's counts
  int64_t listed = 0;
  int64_t different = 0;
  int64_t unusable = 0;
  int64_t unreadableSegments = 0;  // listed ranges that held unreadable sectors
  int64_t coveredBytes = 0;
  uncoveredParts uncovered;  // the bytes of the image outside every range read
  bool complete = false;     // --complete: those count in the exit code
  // How the run ended: "completed", or the error that ended it.
  bool failed = false;
  std::string error;
  int exitCode = 0;
};
