// calc --resume --blocks: the partial block map an interrupted run left,
// proved by its seal (Blocks-<image>.blk.partial.seal) as the partial hash
// files are by theirs: the seal of a run with the same segments over the
// same files or devices, unchanged since, that seals at least the blocks of
// the kept segments, and the map's bytes up to the last block it seals as
// that run wrote them. Whatever does not fit is refused with one line, and
// the map and its seal are left as they were.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/files.h"
#include "commands/resume.h"
#include "results/seal.h"

// The head of the map's seal in a run of segmentSize over imageSize bytes
// read from the sources given (their identity facts).
sealHead blockMapSealHead(int64_t segmentSize, int64_t imageSize, const std::vector<std::string>& sources);

// Checks the partial map kept, named partialName, against its seal
// (sealKept; nullptr when there is none) for a run whose kept segments
// hold keptBlocks blocks; *headBytes is then where the seal's record
// starts.
Error checkSealedBlockMap(inputFile& kept, inputFile* sealKept, const sealHead& now, const runIdentity& run,
                          int64_t keptBlocks, const std::string& partialName, int64_t* headBytes);
