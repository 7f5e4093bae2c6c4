/*
 * Simulates a seekable input whose contents are computed from each byte's offset, so no data is
 * stored. Reads and seeks share one position and are logged before their outcome is decided, so
 * failed calls are in the logs too. A read either meets the armed fault and is cut there, or is
 * clamped to what is left before the size; both paths copy and advance through deliver.
 */
#include "engine/fake_file_util.h"

#include <algorithm>
#include <utility>

fakeInputFile::fakeInputFile(std::string name, int64_t size) : name_(std::move(name)), size_(size) {}

// Not periodic in any small block size, so a block read from the wrong
// offset does not match by chance.
uint8_t fakeInputFile::byteAt(int64_t offset) {
  uint64_t x = static_cast<uint64_t>(offset) * 0x9E3779B97F4A7C15ull;
  return static_cast<uint8_t>((x >> 56) ^ (x >> 29) ^ static_cast<uint64_t>(offset));
}

std::vector<uint8_t> fakeInputFile::bytes(int64_t start, int64_t length) {
  std::vector<uint8_t> out(static_cast<size_t>(length));
  for (int64_t i = 0; i < length; i++) out[static_cast<size_t>(i)] = byteAt(start + i);
  return out;
}

void fakeInputFile::injectFault(readFault fault) {
  fault_ = std::move(fault);
  armed_ = true;
}

readResult fakeInputFile::Read(std::span<uint8_t> buffer) {
  int64_t offered = static_cast<int64_t>(buffer.size());
  reads_.push_back({pos_, offered});
  if (faultReached(offered)) return fire(buffer);
  readResult r;
  int64_t n = std::clamp<int64_t>(size_ - pos_, 0, offered);
  if (n == 0 && offered > 0) r.eof = true;
  r.n = deliver(buffer, n);
  return r;
}

bool fakeInputFile::faultReached(int64_t offered) const {
  // Both ends count: at position 8 with 8 bytes offered, a fault at 16 fires along with a full
  // block, while one at 17 waits for a later read.
  return armed_ && pos_ <= fault_.at && fault_.at <= pos_ + offered;
}

readResult fakeInputFile::fire(std::span<uint8_t> buffer) {
  armed_ = false;
  readResult r;
  // The difference is negative when a seek has moved past the size; deliver turns that into zero
  // bytes and leaves the position alone.
  r.n = deliver(buffer, std::min(fault_.at, size_) - pos_);
  if (fault_.kind == faultKind::endOfFile) {
    // Later reads and Stat see the new end as well.
    size_ = fault_.at;
    r.eof = true;
  }
  if (fault_.kind == faultKind::readError) r.err = fault_.text;
  return r;
}

int64_t fakeInputFile::deliver(std::span<uint8_t> buffer, int64_t n) {
  n = std::max<int64_t>(n, 0);
  for (int64_t i = 0; i < n; i++) buffer[static_cast<size_t>(i)] = byteAt(pos_ + i);
  pos_ += n;
  return n;
}

seekResult fakeInputFile::Seek(int64_t offset, seekFrom from) {
  int whence = static_cast<int>(from);
  seeks_.push_back({offset, whence});
  seekResult r;
  int64_t base = whence == 0 ? 0 : whence == 1 ? pos_ : size_;
  // A refused seek leaves the position where it was. Seeking beyond the size is accepted.
  if (base + offset < 0) {
    r.err = "seek " + name_ + ": invalid argument";
    return r;
  }
  pos_ = base + offset;
  r.offset = pos_;
  return r;
}

statResult fakeInputFile::Stat() {
  statResult r;
  r.status.size = size_;
  return r;
}
