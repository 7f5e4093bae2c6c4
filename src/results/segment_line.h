// Lines of the segment hash file, laid out as results/hash_line.h says.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/segment.h"
#include "results/csv_reader.h"
#include "results/csv_writer.h"
#include "results/hash_line.h"

struct sectorRange {
  int64_t startLba = 0;
  int64_t endLba = 0;

  bool operator==(const sectorRange&) const = default;
};

// Empty for a start on a sector boundary; else the error "segment start is
// not sector aligned. start=N".
Error checkSectorAligned(int64_t start);

// A partial last sector counts as whole. start must be sector aligned
// (checkSectorAligned).
sectorRange bytesToSectors(int64_t start, int64_t length);

// The sectors that any byte of a range lies in, first to last: a range
// that starts on a sector boundary gives what bytesToSectors gives, one that
// does not shares its first sector with the bytes before it.
sectorRange touchedSectors(int64_t start, int64_t length);

std::vector<std::string> ToStringSlice(const segment& seg);

// Writes and flushes one line; returns the failure of either, or of
// checkSectorAligned (nothing is written then).
Error writeSegmentLine(csvWriter& w, const segment& seg);

struct segmentLine {
  int64_t startLba = 0;
  int64_t endLba = 0;
  std::vector<uint8_t> hash;
  bool eof = false;
  Error err;
  bool readFailed = false;  // err is a read failure of the hash file
  bool unreadable = false;  // the hash file kept failing; nothing more to read
};

// Never ends the process: every problem comes back in err.
segmentLine readSegmentLine(csvReader& r);
