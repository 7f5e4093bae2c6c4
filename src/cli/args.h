// The command line of quarnel: parseArgs parses and checks it and returns the
// validated arguments of exactly one command.
#pragma once

#include <memory>

#include "run/command_args.h"
#include "outputs/output_set.h"

struct parsedArgs {
  std::unique_ptr<calcArgs> calc;
  std::unique_ptr<verifyArgs> verify;
  std::unique_ptr<compareArgs> compare;
  // Every file the command writes, checked; its writers come from the
  // command's record, its publication from the caller.
  std::shared_ptr<outputSet> outputs;
};

// Parses argv; help, version, every error and a declined confirmation end
// the process here.
parsedArgs parseArgs(int argc, char** argv);

// The report of a parse error: "ERR, try --help". An error that ends in
// the platform's own text, which may close with a full stop (Windows: "File
// not found."), loses that stop there; a word the user typed keeps all of
// its characters.
std::string parseErrorReport(const std::string& err, bool endsInSystemText);

// Closes the input files of whichever record is set; errors are ignored.
void finalizeArgs(calcArgs* calc, verifyArgs* verify);
