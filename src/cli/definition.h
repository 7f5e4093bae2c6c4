// quarnel's own command line: the commands calc and verify with their
// options and arguments, declared on the parser's model, and the values the
// parser fills in.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/files.h"
#include "base/standard_input.h"
#include "cli/bad_sectors.h"
#include "cli/bytesize.h"
#include "cli/jobs.h"
#include "flags/parser.h"

// The help text of the hashtype argument, naming every valid hash name.
std::string getCalcHashtypesHelpString();

// The model and, once parsed, the values of the selected command. The
// holders point into this object, so it never moves.
struct commandLine {
  commandLine();
  commandLine(const commandLine&) = delete;
  commandLine& operator=(const commandLine&) = delete;

  std::shared_ptr<strictBytesValue> calcSegmentSize = std::make_shared<strictBytesValue>();
  std::string calcOutputPrefix;
  std::unique_ptr<inputFile> calcInput;
  std::vector<std::string> calcHashNames;
  std::shared_ptr<jobsValue> calcJobs = std::make_shared<jobsValue>();
  std::unique_ptr<inputFile> verifyInput;
  std::unique_ptr<inputFile> verifyHashesFile;
  std::string verifyDiffOutputFname;
  bool calcWhole = false;
  bool calcExplain = false;
  bool calcResume = false;
  std::string calcLogPath;
  bool verifyWhole = false;
  bool verifyComplete = false;
  bool verifyExplain = false;
  std::string verifyLogPath;
  bool calcMedia = false;
  bool verifyMedia = false;
  bool calcYes = false;
  bool verifyYes = false;
  bool calcQuiet = false;
  bool verifyQuiet = false;
  std::string verifyAlgorithm;
  std::unique_ptr<inputFile> compareFirst;
  std::unique_ptr<inputFile> compareSecond;
  std::string compareDiffOutputFname;
  std::string compareAlgorithm;
  std::shared_ptr<jobsValue> verifyJobs = std::make_shared<jobsValue>();
  std::shared_ptr<badSectorsValue> calcBadSectors = std::make_shared<badSectorsValue>();
  std::shared_ptr<badSectorsValue> verifyBadSectors = std::make_shared<badSectorsValue>();
  std::shared_ptr<strictBytesValue> calcBlocks = std::make_shared<strictBytesValue>();
  std::string verifyBlocks;
  std::vector<std::string> calcReports;
  // acquire shares calc's values (one command runs) and adds its own.
  std::string acquireTarget;
  std::shared_ptr<strictBytesValue> acquireSplit = std::make_shared<strictBytesValue>();
  std::string acquireCompress;
  std::string acquireVerifyImage;
  std::string acquireCase;
  std::string acquireEvidence;
  std::string acquireExaminer;
  std::string acquireDescription;
  std::string acquireNotes;
  // acquire -: the source is standard input (calcInput is it too).
  streamedInput* acquireStream = nullptr;
  std::vector<std::string> verifyReports;

  flags::application app;
};
