// An in-memory inputFile driven by a fault script, with a log of every read
// and seek. Faults are listed in the order they are to fire; each fires once,
// on the first read that reaches its offset (the read starts at or before it
// and ends at or after it), and only one fault fires per read:
//   fakeInput("image.dd", bytes).shortReadAt(10).errorAt(10, "read image.dd: I/O error")
// Like a POSIX file, a read that reaches the natural end delivers what is
// left and only the next read reports end of file.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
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

  const std::vector<readCall>& reads() const { return reads_; }
  const std::vector<seekCall>& seeks() const { return seeks_; }
  int statCalls() const { return statCalls_; }

  Error Close() override { return std::nullopt; }
  const std::string& Name() const override { return name_; }
  readResult Read(std::span<uint8_t> buffer) override;
  seekResult Seek(int64_t offset, seekFrom whence) override;
  statResult Stat() override;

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
  int64_t deliver(std::span<uint8_t> buffer, int64_t n);
  uint8_t byteAt(int64_t offset) const;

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
};

// An inputFile for code that takes ownership of its files; it reads from
// file, which the test keeps and inspects.
std::unique_ptr<inputFile> handOver(fakeInput& file);
