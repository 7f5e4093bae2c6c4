// Drives and volumes as the program reads them where the device itself
// refuses anything but whole sectors (Windows): reads and seeks anywhere,
// widened to whole sectors at aligned offsets into aligned memory, and the
// size query. The system calls stay in the platform layer behind
// sectorDevice; tests put a fake device there.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/files.h"

// The calls a drive or volume answers. ReadAt is only ever given an offset
// and a length that are multiples of the sector size and memory aligned to
// it; a read may deliver less near the end of the device.
class sectorDevice {
 public:
  virtual ~sectorDevice() = default;
  virtual Error Close() = 0;
  // The device's length in bytes and its logical sector size.
  virtual Error Length(int64_t* bytes) = 0;
  virtual Error SectorSize(int64_t* bytes) = 0;
  virtual readResult ReadAt(int64_t offset, std::span<uint8_t> buffer) = 0;
};

// Size and sector of the device at path: the sector as the device gives it,
// 512 where it gives none; "the size of PATH cannot be read: reason" where the length query
// fails, "PATH has a logical sector of N bytes, which cannot be read" for a
// sector that is no power of two from 512 to 64 KiB.
Error describeDrive(sectorDevice& device, deviceKind kind, const std::string& path, deviceInfo* info);

// Opens the device as an input file; the device must be described first.
// Besides Read it offers ReadAt(offset, buffer): a read at offset that
// leaves the position alone and may run on several threads at once.
std::unique_ptr<inputFile> sectorAlignedInput(std::unique_ptr<sectorDevice> device, std::string name,
                                              deviceInfo info);

// The error for a drive or volume that cannot be opened: the system's own
// text, and for a refused access what is needed.
std::string driveOpenError(const std::string& path, const std::string& systemText, bool accessDenied);
