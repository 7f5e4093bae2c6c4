// CSV writer of every file the program writes: separator ",", CR LF after
// every record, quotes only where a field needs them, a 4096-byte buffer.
#pragma once

#include <string>
#include <string_view>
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

  static constexpr size_t kBufferSize = 4096;

 private:
  void put(std::string_view bytes);
  void writeOut();

  outputFile& out_;
  std::string buffer_;
  // Once a write to the file failed, what it holds is unknown: every later
  // write and flush reports the same failure instead of writing more.
  Error err_;
};

// Whether the writer puts a field between double quotes.
bool csvFieldNeedsQuotes(std::string_view field);

// A field as it stands in the file, quoted where needed.
std::string csvEncodeField(std::string_view field);
