// The read buffer of one lane of the segment workers. Its memory is aligned
// to the input's sector and one sector longer than a block, so a positioned
// read at any offset is widened to whole sectors and a device read past the
// page cache goes straight into it: no bounce buffer per read.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "base/files.h"
#include "engine/bad_sectors.h"

// The unit a read of input is widened to: its logical sector for a device,
// 1 (no widening) for a file.
int64_t readUnit(inputFile& input);

struct blockRead {
  std::span<const uint8_t> bytes;  // fewer than asked: the input ended
  Error err;
  int64_t errAt = 0;  // the byte the failed read had reached
  bool unreadable = false;  // err is the medium's (readResult::unreadable)
};

struct salvagedRead {
  std::span<const uint8_t> bytes;  // fewer than asked: the input ended
  Error err;                        // the failure that stops the run, its report made
  std::vector<sectorRun> unreadable = {};  // with zero: the block's sectors read as zeros
};

class laneBuffer {
 public:
  // blockSize: a multiple of unit (unit a power of two, or 1).
  laneBuffer(int64_t blockSize, int64_t unit);
  // The bytes [at, at + want) of input, want <= blockSize; valid until the
  // next read.
  blockRead readAt(inputFile& input, int64_t at, int64_t want);
  // After readAt(input, at, want) gave failed, an unreadable error: reads
  // the same whole sectors again in pieces (salvageBlock); bytes as readAt's.
  salvagedRead salvage(inputFile& input, int64_t at, int64_t want, const blockRead& failed,
                       badSectorPolicy policy);
  // What one buffer of a plan takes.
  static int64_t bytesFor(int64_t blockSize, int64_t unit) { return blockSize + (unit > 1 ? unit : 0); }

 private:
  struct freeAligned {
    size_t alignment;
    void operator()(uint8_t* p) const;
  };

  int64_t unit_;
  int64_t size_;
  std::unique_ptr<uint8_t, freeAligned> memory_;
};
