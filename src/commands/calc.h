// The calc command: one pass over the input writes one segment hash file per
// digest algorithm.
#pragma once

#include <string>
#include <vector>

#include "commands/command_args.h"

// Returns the names of the segment hash files written.
std::vector<std::string> calc(calcArgs& args, bool showProgress);
