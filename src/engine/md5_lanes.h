// MD5 of many independent streams at once on one core: 16 lanes with AVX2
// or with AVX-512F, each lane one stream (one segment), chosen at run time
// from what the CPU and the operating system support. Without either, the
// object has a single lane backed by the library digest (hash_registry.h),
// which is also the right choice for a single stream.
//
// Lanes only run side by side within one call: feed them together through
// the bulk update, which hashes whole blocks straight from the caller's
// buffers. Lanes may be fed different lengths and finished at different
// times; a finished lane starts a new stream while the others go on.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "base/error.h"
#include "engine/hash_registry.h"

// Kernels, narrowest first.
enum class md5Kernel { library, avx2, avx512 };

// Whether this CPU and operating system can run the kernel.
bool md5KernelAvailable(md5Kernel kernel);

// The widest kernel available here.
md5Kernel bestMd5Kernel();

// "library", "avx2" or "avx512".
const char* md5KernelName(md5Kernel kernel);

using md5Digest = std::array<uint8_t, 16>;

class md5Lanes {
 public:
  static constexpr int kMaxLanes = 16;

  // The kernel must be available (md5KernelAvailable); otherwise every
  // update and finish fails with "the K MD5 kernel needs what this CPU lacks".
  explicit md5Lanes(md5Kernel kernel = bestMd5Kernel());

  md5Kernel kernel() const { return kernel_; }
  // 16, or 1 for the library kernel.
  int lanes() const { return lanes_; }

  // A lane number outside 0..lanes()-1 is an error. An object is used by one
  // thread at a time; the data need only live until the call returns.

  // Appends data to the stream in one lane; the other lanes wait.
  Error update(int lane, std::span<const uint8_t> data);
  // Appends data[i] to the stream in lane i, for i < data.size() <= lanes();
  // an empty span leaves its lane as it is. Equal lengths keep every lane
  // busy to the end.
  Error update(std::span<const std::span<const uint8_t>> data);
  // Puts the digest of the lane's stream in *digest; the lane then holds a
  // new, empty stream. A failure leaves *digest as it was.
  Error finish(int lane, md5Digest* digest);

 private:
  // A lane's bytes since the last whole block, and its stream length.
  struct laneTail {
    std::array<uint8_t, 64> bytes;
    size_t size = 0;
    uint64_t length = 0;
  };

  Error checkLane(int lane) const;
  void resetLane(int lane);
  void topUpTails(std::span<std::span<const uint8_t>> data);
  void compressWhole(std::span<std::span<const uint8_t>> data);
  void keepTails(std::span<const std::span<const uint8_t>> data);
  void compress(const uint8_t** blocks, size_t count, uint32_t active);

  md5Kernel kernel_;
  int lanes_;
  // The library digest of the single-lane kernel.
  std::unique_ptr<digestEngine> single_;
  // Why the kernel cannot run on this CPU; the object then does nothing.
  Error unusable_;
  // a, b, c, d of every lane, word-major: state_[w * lanes_ + lane], the
  // layout the vector kernels load with one move per word.
  std::array<uint32_t, 4 * kMaxLanes> state_;
  std::array<laneTail, kMaxLanes> tails_;
};
