#include "imaging/ewf_chunks.h"

#include <algorithm>
#include <cstring>

namespace {

// Slots per compressor: one being prepared, those prepared waiting for
// their turn, and room for the giver to fill ahead while a compressor is
// kept from its core a while.
constexpr size_t kSlotsPerCompressor = 8;
constexpr size_t kLeastSlots = 8;

}  // namespace

struct ewfChunks::slot {
  // zlib's bound of a chunk compressed is a little over its size (a
  // stored block's headers); an eighth more holds it.
  explicit slot(size_t chunkSize) : raw(chunkSize + sizeof(uint32_t)), packed(chunkSize + chunkSize / 8 + 64) {}
  std::vector<uint8_t> raw;     // the chunk, and room for its checksum when stored as it is
  std::vector<uint8_t> packed;  // the compressed chunk
  size_t size = 0;              // bytes of the chunk
  size_t packedSize = 0;
  ssize_t prepared = 0;         // as prepare_write_chunk returned
  int8_t compressed = 0;
  int8_t writeChecksum = 0;
  uint32_t checksum = 0;
  libewf_error_t* error = nullptr;  // the prepare's failure
  bool ready = false;               // prepared, not yet written
};

size_t ewfChunks::slotsFor(int compressors) {
  return std::max(kLeastSlots, kSlotsPerCompressor * static_cast<size_t>(std::max(compressors, 1)));
}

ewfChunks::ewfChunks(libewf_handle_t* handle, size_t chunkSize, int compressors)
    : handle_(handle), chunkSize_(chunkSize) {
  compressors = std::max(compressors, 1);
  for (size_t i = 0; i < slotsFor(compressors); i++) slots_.push_back(std::make_unique<slot>(chunkSize));
  for (int i = 0; i < compressors; i++) compressors_.emplace_back([this] { compress(); });
}

ewfChunks::~ewfChunks() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    stop_ = true;
  }
  toCompress_.notify_all();
  for (std::thread& t : compressors_) t.join();
  for (std::unique_ptr<slot>& s : slots_) {
    if (s->error) libewf_error_free(&s->error);
  }
}

int ewfChunks::Write(std::span<const uint8_t> bytes, libewf_error_t** error) {
  while (!bytes.empty()) {
    if (pending_ == 0 && makeRoom(error) != 1) return -1;
    // The slot being filled is the giver's alone: no compressor takes it
    // before it is submitted.
    slot& s = *slots_[static_cast<size_t>(filled_) % slots_.size()];
    size_t n = std::min(chunkSize_ - static_cast<size_t>(pending_), bytes.size());
    std::memcpy(s.raw.data() + pending_, bytes.data(), n);
    pending_ += static_cast<int64_t>(n);
    bytes = bytes.subspan(n);
    if (static_cast<size_t>(pending_) == chunkSize_) submit();
  }
  return 1;
}

int ewfChunks::Flush(libewf_error_t** error) {
  if (pending_ > 0) submit();
  std::unique_lock<std::mutex> lock(mu_);
  while (written_ < filled_) {
    if (writeReady(lock, error) != 1) return -1;
  }
  return 1;
}

void ewfChunks::submit() {
  slots_[static_cast<size_t>(filled_) % slots_.size()]->size = static_cast<size_t>(pending_);
  pending_ = 0;
  {
    std::lock_guard<std::mutex> lock(mu_);
    filled_++;
  }
  toCompress_.notify_one();
}

// The slot to fill next is free once the oldest in the ring is written.
int ewfChunks::makeRoom(libewf_error_t** error) {
  std::unique_lock<std::mutex> lock(mu_);
  while (filled_ - written_ >= static_cast<int64_t>(slots_.size())) {
    if (writeReady(lock, error) != 1) return -1;
  }
  return 1;
}

// Waits for the oldest slot to be prepared and for the prepares running to
// end, then writes every prepared slot from the oldest on, in order.
int ewfChunks::writeReady(std::unique_lock<std::mutex>& lock, libewf_error_t** error) {
  auto at = [this](int64_t seq) -> slot& { return *slots_[static_cast<size_t>(seq) % slots_.size()]; };
  toWrite_.wait(lock, [&] { return at(written_).ready; });
  writing_ = true;
  toWrite_.wait(lock, [&] { return preparing_ == 0; });
  int result = 1;
  while (written_ < filled_ && at(written_).ready) {
    slot& s = at(written_);
    lock.unlock();
    result = writeSlot(s, error);
    lock.lock();
    s.ready = false;
    if (result != 1) break;
    written_++;
  }
  writing_ = false;
  toCompress_.notify_all();
  return result;
}

int ewfChunks::writeSlot(slot& s, libewf_error_t** error) {
  if (s.prepared < 0) {
    *error = s.error;
    s.error = nullptr;
    return -1;
  }
  const uint8_t* data = s.compressed ? s.packed.data() : s.raw.data();
  size_t n = s.compressed ? s.packedSize : static_cast<size_t>(s.prepared);
  ssize_t w = libewf_handle_write_chunk(handle_, data, n, s.size, s.compressed, s.raw.data() + s.size, s.checksum,
                                        s.writeChecksum, error);
  // It counts the bytes it stored (a compressed chunk's), 0 where no more
  // can be written.
  return w > 0 ? 1 : -1;
}

void ewfChunks::compress() {
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    toCompress_.wait(lock, [this] { return stop_ || (!writing_ && taken_ < filled_); });
    if (stop_) return;
    slot& s = *slots_[static_cast<size_t>(taken_++) % slots_.size()];
    preparing_++;
    lock.unlock();
    s.packedSize = s.packed.size();
    s.prepared = libewf_handle_prepare_write_chunk(handle_, s.raw.data(), s.size, s.packed.data(), &s.packedSize,
                                                   &s.compressed, &s.checksum, &s.writeChecksum, &s.error);
    lock.lock();
    preparing_--;
    s.ready = true;
    toWrite_.notify_one();
  }
}
