// Characters of an input file for the CSV reader: read through a 4096-byte
// buffer, decoded as UTF-8 (an invalid byte reads as U+FFFD), CR LF folded
// into LF. A CR that no LF follows stays an ordinary character. A UTF-8
// byte order mark at the start is skipped; UTF-16 text (its byte order
// mark, or a zero byte among the first two) is refused with a read error
// that says how to save it.
#pragma once

#include <string>

#include "base/error.h"
#include "base/files.h"

struct sourceChar {
  char32_t ch = 0;
  bool eof = false;  // no character: the end of the input
  Error err;         // no character: a read failure, with its own text
};

class charSource {
 public:
  explicit charSource(inputFile& in);
  // After the end of the input or a failure, the next call reads again.
  sourceChar next();

  static constexpr size_t kBufferSize = 4096;

 private:
  void fill();
  void readMore();
  Error skipByteOrderMark();
  bool decidable() const;
  sourceChar take();
  bool nextIsLf();

  inputFile& in_;
  std::string buffer_;
  size_t pos_ = 0;
  bool eof_ = false;  // the last read met the end of the file
  Error pendingErr_;  // a read failure, reported once the buffer is used up
  bool started_ = false;  // the start was looked at for a byte order mark
};
