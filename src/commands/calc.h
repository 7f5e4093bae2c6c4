// The calc command: one pass over the input writes one segment hash file per
// digest algorithm and, with --whole, digests the whole image as well.
#pragma once

#include <string>
#include <vector>

#include "commands/command_args.h"
#include "engine/whole_digest.h"

struct calcResult {
  std::vector<std::string> outputs;  // the segment hash files written
  std::vector<wholeDigest> wholes;   // one per algorithm with --whole
};

calcResult calc(calcArgs& args, bool showProgress);
