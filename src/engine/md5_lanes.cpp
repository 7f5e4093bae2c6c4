#include "engine/md5_lanes.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#include "base/strings.h"
#include "engine/cpu_features.h"
#include "engine/md5_lanes_kernels.h"

namespace {

int lanesOf(md5Kernel kernel) {
  switch (kernel) {
    case md5Kernel::avx512:
    case md5Kernel::avx2:
      return 16;
    case md5Kernel::library:
      break;
  }
  return 1;
}

}  // namespace

bool md5KernelAvailable(md5Kernel kernel) {
  switch (kernel) {
    case md5Kernel::avx512:
      return cpuHasAvx512f();
    case md5Kernel::avx2:
      return cpuHasAvx2();
    case md5Kernel::library:
      break;
  }
  return true;
}

md5Kernel bestMd5Kernel() {
  // The order matters: the first available kernel wins, so the wider one has to be tried first.
  for (md5Kernel k : {md5Kernel::avx512, md5Kernel::avx2}) {
    if (md5KernelAvailable(k)) return k;
  }
  return md5Kernel::library;
}

const char* md5KernelName(md5Kernel kernel) {
  switch (kernel) {
    case md5Kernel::avx512:
      return "avx512";
    case md5Kernel::avx2:
      return "avx2";
    case md5Kernel::library:
      break;
  }
  return "library";
}

md5Lanes::md5Lanes(md5Kernel kernel) : kernel_(kernel), lanes_(lanesOf(kernel)) {
  if (!md5KernelAvailable(kernel)) {
    unusable_ = formatString("the %s MD5 kernel needs what this CPU lacks", md5KernelName(kernel));
  }
  // A non-null single_ is what later sends update and finish to the library instead of the vector
  // path.
  if (kernel == md5Kernel::library) single_ = newDigestEngine(digestAlgorithm::md5);
  for (int lane = 0; lane < lanes_; lane++) resetLane(lane);
}

Error md5Lanes::checkLane(int lane) const {
  if (unusable_) return unusable_;
  if (lane < 0 || lane >= lanes_) return formatString("md5Lanes: lane %d of %d", lane, lanes_);
  return std::nullopt;
}

void md5Lanes::resetLane(int lane) {
  // The stride is lanes_, not kMaxLanes: with 8 lanes, word 2 of lane 3 sits at index 19.
  for (int w = 0; w < 4; w++) state_[w * lanes_ + lane] = md5Constants::kInit[w];
  tails_[lane].size = 0;
  tails_[lane].length = 0;
}

Error md5Lanes::update(int lane, std::span<const uint8_t> data) {
  if (Error err = checkLane(lane)) return err;
  // Lanes below this one get empty spans, which the bulk update leaves untouched.
  std::array<std::span<const uint8_t>, kMaxLanes> one{};
  one[lane] = data;
  return update(std::span(one).first(lane + 1));
}

Error md5Lanes::update(std::span<const std::span<const uint8_t>> data) {
  if (unusable_) return unusable_;
  if (data.size() > static_cast<size_t>(lanes_)) {
    return formatString("md5Lanes: %zu streams for %d lanes", data.size(), lanes_);
  }
  if (single_) return data.empty() ? std::nullopt : single_->write(data[0]);
  // Sized for kMaxLanes, so lanes beyond data.size() hold empty spans and the steps below can loop
  // over all lanes_ without a bounds check.
  std::array<std::span<const uint8_t>, kMaxLanes> rest{};
  std::copy(data.begin(), data.end(), rest.begin());
  for (size_t lane = 0; lane < data.size(); lane++) tails_[lane].length += data[lane].size();
  topUpTails(rest);
  compressWhole(rest);
  keepTails(rest);
  return std::nullopt;
}

// Completes the blocks begun by earlier calls, all lanes in one pass.
void md5Lanes::topUpTails(std::span<std::span<const uint8_t>> data) {
  const uint8_t* blocks[kMaxLanes];
  uint32_t full = 0;
  for (int lane = 0; lane < lanes_; lane++) {
    laneTail& t = tails_[lane];
    // A lane with no partial block is skipped, so its data can be hashed in place without a copy.
    if (t.size == 0 || data[lane].empty()) continue;
    const size_t n = std::min(t.bytes.size() - t.size, data[lane].size());
    std::memcpy(t.bytes.data() + t.size, data[lane].data(), n);
    t.size += n;
    data[lane] = data[lane].subspan(n);
    if (t.size < t.bytes.size()) continue;
    blocks[lane] = t.bytes.data();
    full |= 1u << lane;
    // The size is cleared before the block is compressed, but the bytes stay in place for the
    // kernel to read below.
    t.size = 0;
  }
  if (full != 0) compress(blocks, 1, full);
}

// Hashes the whole blocks in place: as many at a time as every lane that
// still has one can give, until none has.
void md5Lanes::compressWhole(std::span<std::span<const uint8_t>> data) {
  for (;;) {
    const uint8_t* blocks[kMaxLanes];
    uint32_t active = 0;
    // The smallest block count among the lanes that have any. With 200 and 70 bytes in two lanes,
    // the first pass takes one block from each, the second takes two from the first lane alone,
    // and 8 and 6 bytes remain.
    size_t count = std::numeric_limits<size_t>::max();
    for (int lane = 0; lane < lanes_; lane++) {
      const size_t n = data[lane].size() / 64;
      if (n == 0) continue;
      active |= 1u << lane;
      count = std::min(count, n);
      blocks[lane] = data[lane].data();
    }
    if (active == 0) return;
    compress(blocks, count, active);
    for (int lane = 0; lane < lanes_; lane++) {
      if (active >> lane & 1) data[lane] = data[lane].subspan(count * 64);
    }
  }
}

// What is left of each span is less than a block, and its lane's tail empty.
void md5Lanes::keepTails(std::span<const std::span<const uint8_t>> data) {
  for (int lane = 0; lane < lanes_; lane++) {
    // An empty span must not touch the tail, which may still hold a partial block that this call
    // only extended.
    if (data[lane].empty()) continue;
    std::memcpy(tails_[lane].bytes.data(), data[lane].data(), data[lane].size());
    tails_[lane].size = data[lane].size();
  }
}

// The kernels always run every lane: a lane outside active reads the first
// active lane's blocks, so that every pointer is valid, and keeps its state.
void md5Lanes::compress(const uint8_t** blocks, size_t count, uint32_t active) {
  const std::array<uint32_t, 4 * kMaxLanes> saved = state_;
  // Needs at least one bit set in active. The first active lane has count readable blocks, so the
  // idle lanes can read as far as the kernel goes.
  const uint8_t* standIn = blocks[std::countr_zero(active)];
  for (int lane = 0; lane < lanes_; lane++) {
    if (!(active >> lane & 1)) blocks[lane] = standIn;
  }
  if (kernel_ == md5Kernel::avx512) {
    md5CompressAvx512(state_.data(), blocks, count);
  } else {
    md5CompressAvx2(state_.data(), blocks, count);
  }
  for (int lane = 0; lane < lanes_; lane++) {
    if (active >> lane & 1) continue;
    for (int w = 0; w < 4; w++) state_[w * lanes_ + lane] = saved[w * lanes_ + lane];
  }
}

// Padding (RFC 1321, 3.1-3.2): 0x80, zeros up to 8 bytes short of a block,
// then the length in bits, little-endian; one block or two.
Error md5Lanes::finish(int lane, md5Digest* digest) {
  if (Error err = checkLane(lane)) return err;
  if (single_) {
    std::vector<uint8_t> sum;
    if (Error err = single_->sum(&sum)) return err;
    // Reset only after sum succeeds, since an error returns before this point.
    single_->reset();
    std::copy_n(sum.begin(), digest->size(), digest->begin());
    return std::nullopt;
  }
  const laneTail& t = tails_[lane];
  uint8_t last[128] = {};
  std::memcpy(last, t.bytes.data(), t.size);
  last[t.size] = 0x80;
  // The 9 bytes are the 0x80 marker and the 8-byte length: a 55-byte tail still fits one block,
  // while 56 bytes need two.
  const size_t size = t.size + 9 <= 64 ? 64 : 128;
  const uint64_t bits = t.length * 8;
  for (int i = 0; i < 8; i++) last[size - 8 + i] = static_cast<uint8_t>(bits >> (8 * i));
  const uint8_t* blocks[kMaxLanes];
  blocks[lane] = last;
  // Every other lane is restored afterwards, so streams still in progress are unaffected.
  compress(blocks, size / 64, 1u << lane);
  for (int w = 0; w < 4; w++) {
    for (int i = 0; i < 4; i++)
      (*digest)[4 * w + i] = static_cast<uint8_t>(state_[w * lanes_ + lane] >> (8 * i));
  }
  resetLane(lane);
  return std::nullopt;
}
