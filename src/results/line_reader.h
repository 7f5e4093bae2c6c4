// The lines of a text file, read through a buffer: each without its LF or
// CR LF, the last one also without either. A line longer than kMaxLine is
// cut there and the rest of it skipped, so a file without line ends cannot
// fill the memory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/files.h"

struct textLine {
  std::string_view text;  // valid until the next call
  bool eof = false;       // no line: the end of the file
  Error err;              // no line: a read failure
};

class lineReader {
 public:
  explicit lineReader(inputFile& in);
  textLine next();
  // Starts again from the file's first byte.
  Error rewind();

  static constexpr size_t kMaxLine = 1 << 20;

 private:
  bool fill();

  inputFile& in_;
  std::vector<uint8_t> buffer_;
  size_t pos_ = 0;
  size_t end_ = 0;
  bool eof_ = false;
  Error err_;
  std::string line_;
};
