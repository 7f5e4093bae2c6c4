// An in-memory inputFile for the engine's tests. Its bytes follow from their
// offsets, it records every read (where it started, how many bytes it was
// offered) and every seek, and it can be told to cut one read short, meet
// the end of the file or fail at a chosen offset. Like a POSIX file, a read
// that reaches the natural end delivers what is left and only the next read
// reports end of file.
#pragma once

#include <cstdint>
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

enum class faultKind {
  shortRead,  // the read stops at the offset and reports nothing
  endOfFile,  // the file ends at the offset; the read reports it with its bytes
  readError,  // the read stops at the offset and fails
};

// Fires once, on the first read that reaches `at` (its start <= at <= its end).
struct readFault {
  int64_t at = 0;
  faultKind kind = faultKind::shortRead;
  std::string text;
};

class fakeInputFile : public inputFile {
 public:
  fakeInputFile(std::string name, int64_t size);

  static uint8_t byteAt(int64_t offset);
  // The bytes of [start, start + length), as a reader must deliver them.
  static std::vector<uint8_t> bytes(int64_t start, int64_t length);

  void injectFault(readFault fault);
  const std::vector<readCall>& reads() const { return reads_; }
  const std::vector<seekCall>& seeks() const { return seeks_; }

  Error Close() override { return std::nullopt; }
  const std::string& Name() const override { return name_; }
  readResult Read(std::span<uint8_t> buffer) override;
  seekResult Seek(int64_t offset, seekFrom whence) override;
  statResult Stat() override;

 private:
  bool faultReached(int64_t offered) const;
  readResult fire(std::span<uint8_t> buffer);
  int64_t deliver(std::span<uint8_t> buffer, int64_t n);

  std::string name_;
  int64_t size_;
  int64_t pos_ = 0;
  bool armed_ = false;
  readFault fault_;
  std::vector<readCall> reads_;
  std::vector<seekCall> seeks_;
};
