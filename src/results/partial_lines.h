// The lines of a partial segment hash file that a resumed calc may keep:
// its whole lines from the top, each exactly the line calc writes for the
// segment at its place (digest in lower-case hex, first and last sector,
// CR LF). A last line without its line end was torn by the interruption
// and is not counted; any other line that is not the expected one makes
// the file unfit to continue.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/files.h"
#include "engine/hash_registry.h"

// The segments of the run that continues the file.
struct segmentLayout {
  int64_t segmentSize = 0;
  int64_t imageSize = 0;
  size_t digestLength = 0;  // bytes
};

struct partialLines {
  int64_t lines = 0;  // whole lines kept, at most the number asked for
  int64_t bytes = 0;  // their length in the file
  std::vector<uint8_t> lastDigest;  // the digest of the last of them
  Error err;          // why the file cannot be continued
};

// Reads file from its current position (its start) up to most lines; the
// bytes of every line kept go to running, if given.
partialLines readPartialLines(inputFile& file, const segmentLayout& layout, int64_t most,
                              digestEngine* running = nullptr);

// The line calc writes for segment index of layout with digest, through
// calc's own writer (segment_line.h).
std::string expectedSegmentLine(const segmentLayout& layout, int64_t index, const std::vector<uint8_t>& digest);
