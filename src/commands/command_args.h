// The records the commands take: what the command line asked for, checked
// and with the input files open. The command line fills them (cli/args.h).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/files.h"
#include "engine/bad_sectors.h"
#include "reports/report_facts.h"

// calc computes at most this many digests in one pass.
constexpr size_t kMostHashNames = 2;

// The Explained- file of --explain: created under its partial name, renamed
// to its finished name with the run's other outputs.
struct explainedOutput {
  std::function<std::unique_ptr<outputFile>(Error* err)> create;
  std::string name;         // the finished name
  std::string partialName;  // its name until published
  std::function<Error()> publish;
};

struct calcArgs {
  int64_t segmentSize = 0;
  std::unique_ptr<inputFile> input;
  std::vector<std::string> hashNames;  // distinct, lower case
  int jobs = 1;  // segments hashed at once; 0: one worker per core
  // Creates (or truncates) the segment hash file of one hash name under its
  // partial name; on a failure, says why in *err.
  std::function<std::unique_ptr<outputFile>(const std::string& hashName, Error* err)> createOutputFile;
  // The name the hash file of one hash name has once the run has succeeded.
  std::function<std::string(const std::string& hashName)> finishedFileName;
  // Renames the closed partial file of one hash name to its finished name in
  // one atomic step, replacing an earlier file of that name only then.
  std::function<Error(const std::string& hashName)> publishOutputFile;
  bool whole = false;   // also the digest of the whole image per algorithm
  std::string logPath;  // the case log to append to; empty: none
  badSectorPolicy badSectors = badSectorPolicy::stop;
  // With zero: the map of unreadable sectors, made, named and published as
  // the hash files are.
  std::function<std::unique_ptr<outputFile>(Error* err)> createUnreadableFile;
  std::string unreadableFileName;  // its finished name
  std::function<Error()> publishUnreadableFile;
  std::vector<std::string> reportPaths;  // --report files, in the order given
  runOrigin origin;
  // --explain (with zero): what the unreadable ranges hit.
  std::optional<explainedOutput> explained;
};

struct verifyArgs {
  std::unique_ptr<inputFile> input;
  int jobs = 1;  // segments hashed at once; 0: one worker per core
  // Creates (or truncates) the diff file; on a failure, and when the name
  // leads to the image or the hash file at that moment, says why in *err.
  std::function<std::unique_ptr<outputFile>(Error* err)> createOutputFile;
  std::unique_ptr<inputFile> segmentHashesInput;
  bool whole = false;   // also the whole image's digest when the ranges cover it
  std::string logPath;  // the case log to append to; empty: none
  badSectorPolicy badSectors = badSectorPolicy::stop;
  std::vector<std::string> reportPaths;  // --report files, in the order given
  runOrigin origin;
  // --explain: what the differing and unreadable ranges hit.
  std::optional<explainedOutput> explained;
};
