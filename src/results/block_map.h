// The block map that calc writes with --blocks (Blocks-<image>.blk): one
// short digest per block of the image, for finding which blocks of a
// differing segment changed. doc/formats.md describes it.
//
// A head of 48 bytes (magic, version, the block digest's name, the image
// size and the block size), one 64-bit digest per block in order, and a
// tail: the runs of blocks that held sectors read as zeros, then the
// SHA-256 of every byte before it. A map that is not whole, or whose bytes
// do not give that digest, is refused whole: never half used.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/files.h"
#include "engine/hash_registry.h"
#include "results/seal.h"

constexpr int64_t kBlockMapHeadBytes = 48;

// Blocks first to last, inclusive.
struct blockRun {
  int64_t first = 0;
  int64_t last = 0;
  bool operator==(const blockRun&) const = default;
};

struct blockMap {
  int64_t imageSize = 0;
  int64_t blockSize = 0;
  std::vector<uint64_t> digests;
  std::vector<blockRun> unreadable;  // blocks with sectors read as zeros by calc

  // The number of blocks an image of imageSize bytes has.
  int64_t blocks() const { return (imageSize + blockSize - 1) / blockSize; }
};

// Writes a map as the blocks come, in order. Every byte goes through the
// digest that the tail ends with.
class blockMapWriter {
 public:
  blockMapWriter(outputFile& out, int64_t imageSize, int64_t blockSize);
  // Every byte of the map from now on (the kept ones of resume() too) also
  // goes to seal, and each add() then records the blocks written: the seal
  // of the partial map (results/seal.h), set before begin() or resume().
  void sealWith(lineSeal* seal) { seal_ = seal; }
  // The head, for a map begun afresh.
  Error begin();
  // Instead of begin(), for a resumed run: the file holds the head and at
  // least keptBlocks digests, read through kept; it is cut after them when
  // the first digests are added, and left as it is until then.
  Error resume(inputFile& kept, int64_t keptBlocks);
  Error add(const std::vector<uint64_t>& digests);
  // The tail; the map is then whole.
  Error finish(const std::vector<blockRun>& unreadable);
  int64_t blocksWritten() const { return blocks_; }

 private:
  Error put(const std::vector<uint8_t>& bytes);

  outputFile& out_;
  int64_t imageSize_;
  int64_t blockSize_;
  int64_t blocks_ = 0;
  int64_t cutAt_ = -1;  // a resumed map's length once its kept blocks are all it holds
  std::unique_ptr<digestEngine> sha_;
  lineSeal* seal_ = nullptr;
};

// The map in file, whole and sound, or the reason it is refused, naming it.
Error readBlockMap(inputFile& file, blockMap* map);

// The refusal of a map made for another image or another block size than
// the run's; nothing when it fits.
Error blockMapFits(const blockMap& map, const std::string& mapName, int64_t imageSize);
