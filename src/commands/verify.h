// The verify command: re-hashes the ranges a segment hash file lists and
// writes every difference and unusable line to the diff file.
#pragma once

#include <cstdint>

#include "commands/command_args.h"

// Returns the number of listed segments that did not verify as matching:
// differing segments plus unusable lines of the hash file.
int64_t verify(verifyArgs& args, bool showProgress);
