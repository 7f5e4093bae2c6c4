// Partial hash files as an interrupted calc leaves them, for the runs of a
// test to resume: each with the seal the program's own sealing writes for
// it (results/seal.h), over the image files as they are now.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "e2e/run_util.h"

struct sealedRun {
  std::string hash;
  int64_t segmentSize = 0;
  int64_t imageSize = 0;
  std::vector<std::string> sources;  // the files the image is read from, in dir
  std::vector<std::string> targets = {};  // an acquisition's: the image's partial files in dir, in order
};

// The seal of partial with its first `sealed` whole lines sealed (all by
// default).
std::string sealFor(const runDir& dir, const sealedRun& run, const std::string& partial, int64_t sealed = -1);

// Writes partial as name (a ".partial" name) and its seal beside it.
void writeSealedPartial(const runDir& dir, const sealedRun& run, const std::string& name, const std::string& partial,
                        int64_t sealed = -1);
