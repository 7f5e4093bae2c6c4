// The verify command: re-hashes the ranges a segment hash file lists and
// writes every difference and unusable line to the diff file; with --whole
// it digests the whole image too when the ranges cover it in order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "commands/command_args.h"
#include "commands/command_error.h"
#include "engine/whole_digest.h"

struct verifyResult {
  int64_t computed = 0;      // listed ranges read and digested
  int64_t diffs = 0;         // of those, the ones whose digest differs
  int64_t errors = 0;        // unusable lines
  int64_t coveredBytes = 0;  // bytes of the image inside a range read
  int64_t imageSize = 0;
  std::string algorithm;
  std::string diffsFname;  // empty when no diff file was created
  std::optional<wholeDigest> whole;
};

// The number of listed segments that did not verify as matching:
// differing segments plus unusable lines of the hash file. A line that
// could not be checked must never pass for verified.
inline int64_t notVerified(const verifyResult& r) { return r.diffs + r.errors; }

// Fills *result; a failure comes back for the report, once every task has
// ended.
commandStatus verify(verifyArgs& args, bool showProgress, verifyResult* result);
