// CSV writer of every file the program writes: separator ",", CR LF after
// every record, quotes only where a field needs them, a 4096-byte buffer.
#pragma once

#include <string>
#include <vector>

#include "base/error.h"
#include "base/files.h"

class csvWriter {
 public:
  explicit csvWriter(outputFile& out);
  // Buffers one record; an error comes from a write of a full buffer.
  Error write(const std::vector<std::string>& record);
  // Pushes the buffer to the file; a failure is kept for error().
  void flush();
  // The failure of the last flush, if any.
  Error error() const;
};
