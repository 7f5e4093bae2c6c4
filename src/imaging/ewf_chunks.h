// The chunks of an EWF image compressed on several threads and written in
// image order on one. libewf takes a chunk in two steps: prepare_write_chunk
// (compression and checksum into the caller's buffers, reading the handle's
// settings only) and write_chunk (the prepared chunk appended at the
// image's current offset). The thread that gives the bytes fills a ring of
// chunk slots; the compressors prepare the slots filled, side by side; the
// giving thread writes the prepared ones, oldest first, when the ring is
// full and at the end. A write never runs while a chunk is being prepared:
// the handle is one, and libewf does not say that its two calls may
// overlap.
#pragma once

#include <libewf.h>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

class ewfChunks {
 public:
  // handle: opened for writing, its settings made; chunkSize: its chunk's
  // bytes. compressors threads, at least one, start at once.
  ewfChunks(libewf_handle_t* handle, size_t chunkSize, int compressors);
  ~ewfChunks();
  ewfChunks(const ewfChunks&) = delete;
  ewfChunks& operator=(const ewfChunks&) = delete;

  // Takes the image's next bytes. 1, or -1 with libewf's error where a
  // chunk could not be prepared or written (the bytes after it are not).
  int Write(std::span<const uint8_t> bytes, libewf_error_t** error);
  // The last chunk, part filled, and every chunk not yet written: written
  // once this returns 1.
  int Flush(libewf_error_t** error);

  // The slots of the ring, for how many compressors (each slot holds
  // about 3 chunks' bytes).
  static size_t slotsFor(int compressors);

 private:
  struct slot;
  void compress();
  void submit();
  int makeRoom(libewf_error_t** error);
  int writeReady(std::unique_lock<std::mutex>& lock, libewf_error_t** error);
  int writeSlot(slot& s, libewf_error_t** error);

  libewf_handle_t* handle_;
  const size_t chunkSize_;
  std::vector<std::unique_ptr<slot>> slots_;
  std::vector<std::thread> compressors_;

  std::mutex mu_;  // guards everything below
  std::condition_variable toCompress_;  // compressors: a slot filled, the gate open, or the end
  std::condition_variable toWrite_;     // the giver: a slot prepared, or no prepare running
  int64_t filled_ = 0;   // slots handed to the compressors, in image order
  int64_t taken_ = 0;    // of those, taken by a compressor
  int64_t written_ = 0;  // of those, written
  int preparing_ = 0;    // prepares running
  bool writing_ = false; // the giver writes: no prepare begins
  bool stop_ = false;
  int64_t pending_ = 0;  // bytes in the slot being filled
};
