#include "engine/block_digests.h"

#include <algorithm>
#include <utility>

#include "engine/block_digest_kernels.h"

blockDigester::blockDigester(int64_t blockSize)
    : blockSize_(blockSize), kernel_(&bestXxh3Kernel()), state_(kernel_->create()) {}

blockDigester::~blockDigester() {
  if (state_) kernel_->destroy(state_);
}

blockDigester::blockDigester(blockDigester&& other) noexcept
    : blockSize_(other.blockSize_),
      inBlock_(other.inBlock_),
      kernel_(other.kernel_),
      state_(std::exchange(other.state_, nullptr)),
      done_(std::move(other.done_)) {}

blockDigester& blockDigester::operator=(blockDigester&& other) noexcept {
  std::swap(blockSize_, other.blockSize_);
  std::swap(inBlock_, other.inBlock_);
  std::swap(kernel_, other.kernel_);
  std::swap(state_, other.state_);
  std::swap(done_, other.done_);
  return *this;
}

// A whole block inside bytes is digested at once; only a block that spans
// two calls goes through the streaming state.
void blockDigester::add(std::span<const uint8_t> bytes) {
  while (!bytes.empty()) {
    size_t take = static_cast<size_t>(std::min<int64_t>(blockSize_ - inBlock_, static_cast<int64_t>(bytes.size())));
    if (inBlock_ == 0 && static_cast<int64_t>(take) == blockSize_) {
      done_.push_back(kernel_->whole(bytes.data(), take));
    } else {
      kernel_->update(state_, bytes.data(), take);
      inBlock_ += static_cast<int64_t>(take);
      if (inBlock_ == blockSize_) {
        done_.push_back(kernel_->digest(state_));
        kernel_->reset(state_);
        inBlock_ = 0;
      }
    }
    bytes = bytes.subspan(take);
  }
}

std::vector<uint64_t> blockDigester::finish() {
  if (inBlock_ > 0) done_.push_back(kernel_->digest(state_));
  kernel_->reset(state_);
  inBlock_ = 0;
  return std::exchange(done_, {});
}

uint64_t blockDigest(std::span<const uint8_t> block) { return bestXxh3Kernel().whole(block.data(), block.size()); }
