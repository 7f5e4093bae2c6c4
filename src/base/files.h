// The two file interfaces through which the program sees files, and the
// size of an input. Tests implement them to inject short reads, end of file
// and I/O errors.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "base/error.h"

// Where a seek offset counts from.
enum class seekFrom { start, current, end };

struct fileStatus {
  int64_t size = 0;
  bool isDir = false;
};

struct readResult {
  int64_t n = 0;    // bytes delivered
  bool eof = false; // the end of the file was met
  Error err;        // a read failure other than end of file
};

struct seekResult {
  int64_t offset = 0;
  Error err;
};

struct statResult {
  fileStatus status;
  Error err;
};

struct writeResult {
  int64_t n = 0;
  Error err;
};

// An opened file that is read. Name() is the path exactly as typed. A read
// delivers what exists: it comes up short only at the end of the file or
// with an error, never in between.
class inputFile {
 public:
  virtual ~inputFile() = default;
  virtual Error Close() = 0;
  virtual const std::string& Name() const = 0;
  virtual readResult Read(std::span<uint8_t> buffer) = 0;
  virtual seekResult Seek(int64_t offset, seekFrom whence) = 0;
  virtual statResult Stat() = 0;
};

// A created file that is written. Write writes all bytes or fails.
class outputFile {
 public:
  virtual ~outputFile() = default;
  virtual Error Close() = 0;
  virtual const std::string& Name() const = 0;
  virtual writeResult Write(std::span<const uint8_t> bytes) = 0;
  // Puts everything written on the storage device.
  virtual Error Sync() = 0;
  // Cuts the file back to its first size bytes; writing goes on from there.
  virtual Error Truncate(int64_t size) = 0;
};

// Size of an input file from Stat(); a failure is fatal (plain form).
int64_t fileSize(inputFile& input);
