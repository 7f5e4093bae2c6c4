// Unreadable sectors. A block whose read failed because the medium could
// not deliver its bytes (readResult::unreadable) is read again in pieces:
// halves of halves, down to single sectors of the input (the device's
// logical sector; 512 bytes for files), and a sector that fails on its own
// is tried once more. Only the sectors that fail that second time are
// unreadable: with --bad-sectors=stop the first of them is reported, with
// zero they are read as zero bytes and listed. A bad region of N sectors
// costs O(N) reads, not one block read per sector.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/files.h"
#include "engine/segment.h"

enum class badSectorPolicy { stop, zero };

// The option's words, "stop" and "zero"; nullopt for any other word.
std::optional<badSectorPolicy> badSectorPolicyNamed(const std::string& word);
std::string badSectorPolicyName(badSectorPolicy policy);

// Adds run after the runs, merged with the last one where they touch or
// overlap. Runs are added in order.
void appendRun(std::vector<sectorRun>& runs, const sectorRun& run);

// The number of sectors in runs.
int64_t sectorsIn(const std::vector<sectorRun>& runs);

struct salvagedBlock {
  int64_t n = 0;      // bytes of the block that exist: short only at the end of the input
  bool eof = false;   // the input ended inside the block
  Error err;          // the failure that stops the run, its report made
  std::vector<sectorRun> unreadable = {};  // with zero: the sectors read as zeros
};

// block was to hold the bytes of input at offset; its read failed with
// failed, an unreadable error, after failed.n bytes. Reads the rest again
// by position and fills block. With stop, err names the first sector that
// stays unreadable ("read PATH at sector S (byte B): reason"), or where the
// failed read stopped when every sector read on a second try.
salvagedBlock salvageBlock(inputFile& input, int64_t offset, std::span<uint8_t> block,
                           const readResult& failed, badSectorPolicy policy);
