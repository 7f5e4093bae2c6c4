// The block digests of a segment: one short digest (XXH3, 64 bits) of every
// block of a fixed size, counted from the segment's start, the last one
// possibly shorter. They only localise a change within a segment; the
// segment digests remain the proof.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

struct xxh3Kernel;

// The name the block map gives the digest of its blocks.
constexpr const char* kBlockDigestName = "xxh3-64";

class blockDigester {
 public:
  // blockSize > 0.
  explicit blockDigester(int64_t blockSize);
  ~blockDigester();
  blockDigester(blockDigester&&) noexcept;
  blockDigester& operator=(blockDigester&&) noexcept;

  // Appends the segment's next bytes.
  void add(std::span<const uint8_t> bytes);
  // The digests of the segment's blocks, the last short one included; the
  // digester then holds a new, empty segment.
  std::vector<uint64_t> finish();

 private:
  int64_t blockSize_;
  int64_t inBlock_ = 0;  // bytes of the open block so far
  const xxh3Kernel* kernel_;  // the fastest on this CPU
  void* state_;               // the open block's, streamed
  std::vector<uint64_t> done_;
};

// The digest of one whole block, as the digester gives it.
uint64_t blockDigest(std::span<const uint8_t> block);
