// quarnel's own command line: the commands calc and verify with their
// options and arguments, declared on the parser's model, and the values the
// parser fills in.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/files.h"
#include "cli/bytesize.h"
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
  std::unique_ptr<inputFile> verifyInput;
  std::unique_ptr<inputFile> verifyHashesFile;
  std::string verifyDiffOutputFname;

  flags::application app;
};
