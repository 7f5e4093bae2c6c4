#include "engine/block_digests.h"

#include <algorithm>
#include <utility>

// The digest is header-only: every function inline in this file.
#define XXH_INLINE_ALL
#include <xxhash.h>

struct blockDigester::state {
  XXH3_state_t xxh;
};

blockDigester::blockDigester(int64_t blockSize) : blockSize_(blockSize), state_(std::make_unique<state>()) {
  XXH3_64bits_reset(&state_->xxh);
}

blockDigester::~blockDigester() = default;
blockDigester::blockDigester(blockDigester&&) noexcept = default;
blockDigester& blockDigester::operator=(blockDigester&&) noexcept = default;

// A whole block inside bytes is digested at once; only a block that spans
// two calls goes through the streaming state.
void blockDigester::add(std::span<const uint8_t> bytes) {
  while (!bytes.empty()) {
    size_t take = static_cast<size_t>(std::min<int64_t>(blockSize_ - inBlock_, static_cast<int64_t>(bytes.size())));
    if (inBlock_ == 0 && static_cast<int64_t>(take) == blockSize_) {
      done_.push_back(XXH3_64bits(bytes.data(), take));
    } else {
      XXH3_64bits_update(&state_->xxh, bytes.data(), take);
      inBlock_ += static_cast<int64_t>(take);
      if (inBlock_ == blockSize_) {
        done_.push_back(XXH3_64bits_digest(&state_->xxh));
        XXH3_64bits_reset(&state_->xxh);
        inBlock_ = 0;
      }
    }
    bytes = bytes.subspan(take);
  }
}

std::vector<uint64_t> blockDigester::finish() {
  if (inBlock_ > 0) done_.push_back(XXH3_64bits_digest(&state_->xxh));
  XXH3_64bits_reset(&state_->xxh);
  inBlock_ = 0;
  return std::exchange(done_, {});
}

uint64_t blockDigest(std::span<const uint8_t> block) { return XXH3_64bits(block.data(), block.size()); }
