// Partial hash files and block maps as an interrupted calc leaves them, for
// the runs of a test to resume: each with the seal the program's own
// sealing writes for it (results/seal.h), over the image files as they are
// now.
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

// The seal of a partial block map (its hash: "block map xxh3-64") that seals
// the head and the first `blocks` digests of map; with 0, the head only.
std::string mapSealFor(const runDir& dir, const sealedRun& run, const std::string& map, int64_t blocks);

// Writes map as name (Blocks-<image>.blk.partial) and its seal beside it.
void writeSealedMap(const runDir& dir, const sealedRun& run, const std::string& name, const std::string& map,
                    int64_t blocks);
