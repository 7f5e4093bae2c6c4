// The command line of quarnel: parseArgs parses and checks it and returns the
// validated arguments of exactly one command.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/files.h"

struct calcArgs {
  int64_t segmentSize = 0;
  std::unique_ptr<inputFile> input;
  std::vector<std::string> hashNames;
  // Creates (or truncates) the file named output prefix + "-" + name; ends
  // the process on failure.
  std::function<std::unique_ptr<outputFile>(const std::string& name)> createOutputFile;
};

struct verifyArgs {
  std::unique_ptr<inputFile> input;
  // Creates (or truncates) the diff file; ends the process on failure, and
  // when the name leads to the image or the hash file at that moment.
  std::function<std::unique_ptr<outputFile>()> createOutputFile;
  std::unique_ptr<inputFile> segmentHashesInput;
};

struct parsedArgs {
  std::unique_ptr<calcArgs> calc;
  std::unique_ptr<verifyArgs> verify;
};

// Parses argv; help, version, every error and a declined confirmation end
// the process here.
parsedArgs parseArgs(int argc, char** argv);

// Closes the input files of whichever record is set; errors are ignored.
void finalizeArgs(calcArgs* calc, verifyArgs* verify);
