// verify --explain: after the comparison, what the differing ranges hit,
// written to the Explained- file beside the diff file.
#pragma once

#include <string>
#include <vector>

#include "base/error.h"
#include "commands/command_args.h"
#include "explain/explanation.h"

struct explainOutcome {
  std::string fileName;  // the finished Explained- file
  std::vector<explanation> lines;
  std::string summary;   // the summary's line that points to the file
};

// Explains ranges (in any order), writes and publishes the file.
Error explainDifferences(verifyArgs& args, int64_t imageSize, const std::vector<sectorRange>& ranges,
                         explainOutcome* outcome);
