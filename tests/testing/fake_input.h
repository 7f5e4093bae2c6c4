// An in-memory inputFile driven by a fault script, with a log of every read
// and seek. Faults are listed in the order they are to fire; each fires once,
// on the first read that reaches its offset (the read starts at or before it
// and ends at or after it), and only one fault fires per read:
//   fakeInput("image.dd", bytes).shortReadAt(10).errorAt(10, "read image.dd: I/O error")
// Like a POSIX file, a read that reaches the natural end delivers what is
// left and only the next read reports end of file. Positioned reads
// (ReadAt) may come from several threads; they fire the faults that make
// sense for them (an error, the end, a size change) and are logged too;
// a test can hold those that start at one offset until it lets them go, the
// seam that makes the order of parallel readers deterministic.
// Bad sectors are a script of their own, kept by sector (512 bytes), that
// Read and ReadAt both meet: a read that reaches one delivers the bytes
// before it and fails as a failing disk does ("read NAME: Input/output
// error", unreadable). A sticky sector fails every read; a transient one
// fails that many reads that reach it first, and reads after that:
//   fakeInput::patterned("disk.dd", 8 * MiB).badSectors(100, 103).badSectors(9000, 9000, 1)
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "base/files.h"

struct readCall {
  int64_t offset = 0;
  int64_t offered = 0;
  bool operator==(const readCall&) const = default;
};

struct seekCall {
  int64_t offset = 0;
  int whence = 0;
  bool operator==(const seekCall&) const = default;
};

class fakeInput : public inputFile {
 public:
  fakeInput(std::string name, std::string bytes);
  // A file of size bytes whose contents are patternBytes(offset, size).
  static fakeInput patterned(std::string name, int64_t size);

  // Bytes that follow from their offsets and repeat in no small block size,
  // so a block read from the wrong offset does not match by chance.
  static std::vector<uint8_t> patternBytes(int64_t start, int64_t length);

  // The read stops at `at` without end of file or error.
  fakeInput& shortReadAt(int64_t at);
  // The file ends at `at`; the read delivers its bytes and reports the end.
  fakeInput& endAt(int64_t at);
  // The read delivers the bytes before `at` and fails with text; `times`
  // faults in a row (reading goes on normally after the last).
  fakeInput& errorAt(int64_t at, std::string text, int times = 1);
  // The read stops at `at` and the file has newSize bytes from then on.
  fakeInput& sizeChangeAt(int64_t at, int64_t newSize);
  // Every read delivers at most n bytes.
  fakeInput& readsAtMost(int64_t n);
  // Stat reports status (a size unlike the bytes', or a directory).
  fakeInput& statusIs(fileStatus status);
  // Stat fails with text.
  fakeInput& statFails(std::string text);
  // Stat reports size while reads keep the bytes' own size: bytes after the
  // end of a file whose size still reads the same.
  fakeInput& statSizeIs(int64_t size);
  // Sectors first to last cannot be read: for ever (kSticky), or by the
  // first `failures` reads that reach each of them.
  static constexpr int kSticky = -1;
  fakeInput& badSectors(int64_t first, int64_t last, int failures = kSticky);
  // The drive goes away (unplugged) at the first read that starts at or
  // after `at`: that read and every read after it, at any offset, fail at
  // once with text, which is no failure of the medium (Read and ReadAt
  // alike). With an empty text it goes as a Linux block device does: its
  // size becomes 0, so every read meets the end.
  fakeInput& vanishesAt(int64_t at, std::string text);
  // Device() reports a drive of this logical sector.
  fakeInput& logicalSector(int64_t bytes);
  // The text of a bad sector's failure.
  std::string unreadableText() const { return "read " + name_ + ": Input/output error"; }
  // Reads (Read and ReadAt) that a bad sector failed.
  int failedReads();
  // The calls of ReadAt, in the order made.
  std::vector<readCall> readsAt();
  // ReadAt calls that start at offset wait until release().
  fakeInput& holdReadsAt(int64_t offset);
  void release();
  // Waits until ReadAt calls have started at every offset of offsets.
  void awaitReadsAt(const std::set<int64_t>& offsets);
  // The offsets at which ReadAt calls have started.
  std::set<int64_t> readsStarted();
  // ReadAt calls on a drive (logicalSector) that were not whole sectors into
  // memory aligned to the sector, as a read past the page cache must be.
  int misalignedReads();

  const std::vector<readCall>& reads() const { return reads_; }
  const std::vector<seekCall>& seeks() const { return seeks_; }
  int statCalls() const { return statCalls_; }

  Error Close() override { return std::nullopt; }
  const std::string& Name() const override { return name_; }
  readResult Read(std::span<uint8_t> buffer) override;
  seekResult Seek(int64_t offset, seekFrom whence) override;
  statResult Stat() override;
  // Safe on several threads at once; fires the faults of the script that
  // make sense for it (not a short read), and the bad sectors.
  readResult ReadAt(int64_t offset, std::span<uint8_t> buffer) override;
  deviceInfo Device() override;

 private:
  enum class faultKind { shortRead, endOfFile, error, sizeChange };
  struct fault {
    int64_t at = 0;
    faultKind kind = faultKind::shortRead;
    std::string text;
    int64_t newSize = 0;
  };

  fakeInput& add(fault f);
  bool reaches(int64_t offered) const;
  readResult fire(std::span<uint8_t> buffer);
  readResult fireAt(int64_t offset, std::span<uint8_t> buffer);
  int64_t deliver(std::span<uint8_t> buffer, int64_t n);
  uint8_t byteAt(int64_t offset) const;
  int64_t firstBadByte(int64_t start, int64_t length);
  int64_t firstBadByteLocked(int64_t start, int64_t length);

  std::string name_;
  std::string bytes_;
  bool patterned_ = false;
  bool isDir_ = false;
  int64_t size_ = 0;
  int64_t pos_ = 0;
  int64_t maxRead_ = INT64_MAX;
  Error statErr_;
  int statCalls_ = 0;
  std::deque<fault> script_;
  std::vector<readCall> reads_;
  std::vector<seekCall> seeks_;
  // A fake is copied with its script; each copy has a lock of its own.
  struct lock {
    std::mutex mu;
    std::condition_variable changed;  // a ReadAt began, or the held ones were let go
    lock() = default;
    lock(const lock&) {}
    lock& operator=(const lock&) { return *this; }
  };
  // Guards the script, the logs, the size and the bad sectors for ReadAt.
  lock mu_;
  std::map<int64_t, int> bad_;  // sector -> failures left (kSticky: for ever)
  std::vector<readCall> readsAt_;
  int failedReads_ = 0;
  int64_t logicalSector_ = 0;
  int64_t statSize_ = -1;  // -1: the bytes' size
  int64_t holdAt_ = -1;
  bool released_ = false;
  int misaligned_ = 0;
  int64_t vanishAt_ = -1;  // -1: the drive stays
  bool vanished_ = false;
  std::string vanishText_;

  bool goneAt(int64_t offset);
  readResult goneRead();
};

// An inputFile for code that takes ownership of its files; it reads from
// file, which the test keeps and inspects.
std::unique_ptr<inputFile> handOver(fakeInput& file);
