// The two file interfaces through which the program sees files, and the
// size of an input. Tests implement them to inject short reads, end of file
// and I/O errors.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/error.h"

// Where a seek offset counts from.
enum class seekFrom { start, current, end };

// Which file an open file is, through whatever name it was opened: the
// device and the file's number on it. Not known for files that live only in
// memory (test fakes); such a file is the same as no other.
struct fileId {
  uint64_t device = 0;
  uint64_t file = 0;
  bool known = false;

  bool sameAs(const fileId& other) const {
    return known && other.known && device == other.device && file == other.file;
  }
};

struct fileStatus {
  // Fakes give size and kind only: their files are the same as no other.
  fileStatus(int64_t size = 0, bool isDir = false, fileId id = {}) : size(size), isDir(isDir), id(id) {}

  int64_t size;
  bool isDir;
  fileId id;
};

// What the platform says about an input that is a device (a Linux block
// device, a Windows drive or volume); kind none and nothing else for files.
// Sizes are in bytes; the logical sector is the smallest unit the device
// reads. The model is the device's own name for itself, where cheap to get.
enum class deviceKind { none, blockDevice, physicalDrive, volume };

struct deviceInfo {
  deviceKind kind = deviceKind::none;
  int64_t size = 0;
  int64_t logicalSectorSize = 0;
  std::string model;
};

// A digest of the image that its container stores: what the image's digest
// was when the container was made. name is a hash name ("md5", "sha1").
struct storedDigest {
  std::string name;
  std::vector<uint8_t> hash;
};

// A value that a container's header records of its acquisition: what it is
// ("case number", "examiner", ...) and the text the acquiring tool wrote.
// The text comes from the evidence: any byte may be in it.
struct headerValue {
  std::string name;
  std::string value;
};

struct readResult {
  int64_t n = 0;    // bytes delivered
  bool eof = false; // the end of the file was met
  Error err;        // a read failure other than end of file
  // err is the medium's: the bytes at the offset reached could not be read
  // (a bad sector, a chunk whose checksum fails), while the input as such
  // stays usable. A reader of a device or a container reports its sectors
  // unreadable this way, and nothing else does.
  bool unreadable = false;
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
  // Reads at offset without using or moving the position of Read, and may
  // run on several threads at once. It continues until buffer is full or
  // the end of the file is met, so n < buffer.size() means end of file.
  // Inputs that cannot read by position fail every call.
  virtual readResult ReadAt(int64_t offset, std::span<uint8_t> buffer) {
    (void)offset;
    (void)buffer;
    return readResult{0, false, "read " + Name() + ": positioned reads are not supported"};
  }
  // Files (and fakes) are no device.
  virtual deviceInfo Device() { return {}; }
  // Whether reading it, not hashing, sets the pace: a container library
  // that decodes a large page or walks a table for every sector. Workers
  // then read one range at a time each, so that the cost is shared out
  // evenly and each reader's library cache holds the range it goes on with.
  virtual bool ReadingSetsThePace() { return false; }
  // Standard input (base/standard_input.h): read once, in order, its size
  // known only at its end, and no path names it.
  virtual bool Streamed() const { return false; }
  // What the input is when it is the image inside other files (a split
  // set, a container), in one line; empty for a file or device.
  virtual std::string Describe() { return {}; }
  // The digests of the image that its container stores; none for others.
  virtual std::vector<storedDigest> StoredDigests() { return {}; }
  // What the container's header records of the acquisition, in a fixed
  // order, the values it leaves empty left out; none for others.
  virtual std::vector<headerValue> HeaderValues() { return {}; }
  // The files its bytes are read from: a split set's parts, a container's
  // segment files; the input itself for a file or device.
  virtual std::vector<std::string> SourceFiles() { return {Name()}; }
};

// A created file that is written. Write writes all bytes or fails.
class outputFile {
 public:
  virtual ~outputFile() = default;
  virtual Error Close() = 0;
  virtual const std::string& Name() const = 0;
  virtual writeResult Write(std::span<const uint8_t> bytes) = 0;
  // Writes all bytes at offset, or fails; may run on several threads at
  // once on parts of the file that do not overlap. Where Write would go on
  // after it is not defined: a writer uses one or the other. Outputs that
  // cannot write by position fail every call.
  virtual writeResult WriteAt(int64_t offset, std::span<const uint8_t> bytes) {
    (void)offset;
    (void)bytes;
    return writeResult{0, "write " + Name() + ": positioned writes are not supported"};
  }
  // Puts everything written on the storage device.
  virtual Error Sync() = 0;
  // Cuts the file back to its first size bytes; writing goes on from there.
  virtual Error Truncate(int64_t size) = 0;
};

// Size of an input file from Stat(); *size is left as it is on a failure.
Error fileSize(inputFile& input, int64_t* size);
