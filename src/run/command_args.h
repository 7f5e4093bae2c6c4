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
#include "run/image_step.h"

// calc computes at most this many digests in one pass.
constexpr size_t kMostHashNames = 2;

// Creates one output of the run under its partial name, exclusively; on a
// failure, says why in *err. The caller publishes it.
using outputCreator = std::function<std::unique_ptr<outputFile>(Error* err)>;

// Takes over the partial file an interrupted run left, held for this run,
// and gives its writer and, in *content, what it holds; nullptr and no
// error when there is none. A file another live run writes is refused.
using partialTaker = std::function<std::unique_ptr<outputFile>(std::unique_ptr<inputFile>* content, Error* err)>;

// A --report file: its name, and how to create it.
struct reportOutput {
  std::string name;
  outputCreator create;
};

// The Explained- file of --explain: created under its partial name when
// there are ranges to explain, published with the run's other outputs.
struct explainedOutput {
  outputCreator create;
  std::string name;  // the finished name
};

struct calcArgs {
  int64_t segmentSize = 0;
  std::unique_ptr<inputFile> input;
  std::vector<std::string> hashNames;  // distinct, lower case
  int jobs = 1;  // segments hashed at once; 0: one worker per core
  std::string jobsWhy;  // the number of jobs and why, for the case log
  bool jobsAuto = false;  // chosen by --jobs auto
  // With kMeasuredJobs: the storage measured and what the system said of it.
  std::string jobsMeasuredAt;
  std::string jobsStorageWhy;
  // Creates the segment hash file of one hash name under its partial name,
  // exclusively; on a failure, says why in *err. The caller publishes it.
  std::function<std::unique_ptr<outputFile>(const std::string& hashName, Error* err)> createOutputFile;
  // With resume: the partial hash file of one hash name that an
  // interrupted run left, instead of createOutputFile.
  bool resume = false;
  std::function<std::unique_ptr<outputFile>(const std::string& hashName, std::unique_ptr<inputFile>* content,
                                            Error* err)>
      takeOverOutputFile;
  // The seal beside the partial hash file of one hash name
  // (results/seal.h): created with it (a dead run's seal replaced), or
  // taken over with it by a resumed run; never published. Without these,
  // no seal is written and a resumed run finds none.
  std::function<std::unique_ptr<outputFile>(const std::string& hashName, Error* err)> createSealFile;
  std::function<std::unique_ptr<outputFile>(const std::string& hashName, std::unique_ptr<inputFile>* content,
                                            Error* err)>
      takeOverSealFile;
  // The identity of every file the image is read from, now, in the order
  // of input->SourceFiles() (commands/resume.h: sourceIdentities).
  std::function<Error(inputFile& image, std::vector<std::string>* facts)> identifySources;
  // The name the hash file of one hash name has once the run has succeeded.
  std::function<std::string(const std::string& hashName)> finishedFileName;
  bool quiet = false;   // no progress line: errors and the summary only
  bool whole = false;   // also the digest of the whole image per algorithm
  std::string logPath;  // the case log to append to; empty: none
  badSectorPolicy badSectors = badSectorPolicy::stop;
  // With zero: the map of unreadable sectors, created under its partial
  // name exclusively and published with the hash files by the caller.
  outputCreator createUnreadableFile;
  std::string unreadableFileName;  // its finished name
  std::vector<reportOutput> reports;  // --report files, in the order given
  runOrigin origin;
  // --explain (with zero): what the unreadable ranges hit.
  std::optional<explainedOutput> explained;
  // The command's name in the case log and the reports: "calc" or "acquire".
  std::string command = "calc";
  // acquire: the image written from the same read.
  std::shared_ptr<imageStep> image;
  // acquire -: true once standard input has ended. Set only for it: the
  // source is then read once, in order, its size known at its end, and
  // its segments are cut as the bytes come.
  std::function<bool()> sourceEnded;
  // --blocks: the block size of the block map (0: none), the map created
  // under its partial name (or taken over by a resumed run) and published
  // with the hash files, and its finished name.
  int64_t blockSize = 0;
  outputCreator createBlockMap;
  partialTaker takeOverBlockMap;
  std::string blockMapName;
  // The seal beside the partial map, as createSealFile's beside a partial
  // hash file; written only where the hash files' seals are.
  outputCreator createBlockMapSeal;
  partialTaker takeOverBlockMapSeal;
};

struct verifyArgs {
  std::unique_ptr<inputFile> input;
  int jobs = 1;  // segments hashed at once; 0: one worker per core
  std::string jobsWhy;  // the number of jobs and why, for the case log
  bool jobsAuto = false;  // chosen by --jobs auto
  // With kMeasuredJobs: the storage measured and what the system said of it.
  std::string jobsMeasuredAt;
  std::string jobsStorageWhy;
  // Creates the diff file under its partial name, exclusively, before
  // anything is read; on a failure, says why in *err. The caller publishes it.
  outputCreator createOutputFile;
  std::string diffFileName;  // the name it is published under
  // Removes every partial file the run has created: a run that ends before
  // it has judged a line leaves nothing behind. May be empty.
  std::function<void()> discardOutputs;
  std::unique_ptr<inputFile> segmentHashesInput;
  // --algorithm: the digests of another tool's file to verify; empty: the
  // strongest it lists. A segment hash file's must be this one.
  std::string algorithm;
  bool quiet = false;   // no progress line: errors and the summary only
  bool whole = false;   // also the whole image's digest when the ranges cover it
  bool complete = false;  // bytes no range covers count as one more segment not verified
  std::string logPath;  // the case log to append to; empty: none
  badSectorPolicy badSectors = badSectorPolicy::stop;
  std::vector<reportOutput> reports;  // --report files, in the order given
  runOrigin origin;
  // --explain: what the differing and unreadable ranges hit.
  std::optional<explainedOutput> explained;
  // A block map (--blocks, or the one calc wrote beside the hash file): the
  // changed blocks of the differing segments go to the Changed- file,
  // created under its partial name and published with the diff file.
  std::unique_ptr<inputFile> blockMapInput;
  outputCreator createChangedFile;
  std::string changedFileName;
};

struct compareArgs {
  std::unique_ptr<inputFile> first;
  std::unique_ptr<inputFile> second;
  // --algorithm: the digests to compare; empty: the strongest both list.
  std::string algorithm;
  // Creates the diff file under its partial name, exclusively, before
  // anything is compared; on a failure, says why in *err.
  outputCreator createOutputFile;
  std::string diffFileName;  // the name it is published under
  // Removes every partial file the run has created. May be empty.
  std::function<void()> discardOutputs;
};
