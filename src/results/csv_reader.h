// CSV reader of segment hash files: separator ",", exactly three fields per
// record, strict quotes, UTF-8, a 4096-byte buffer. Its error texts are part
// of the diff file format.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/files.h"
#include "results/char_source.h"

struct csvRecord {
  std::vector<std::string> fields;
  bool eof = false;  // the end of the input: no record, no error
  Error err;         // "line %d, column %d: ..." or a read failure's text
  bool readFailed = false;  // err is a read failure of the file
};

class csvReader {
 public:
  explicit csvReader(inputFile& in);
  csvRecord read();

  static constexpr size_t kFieldsPerRecord = 3;

 private:
  struct field;
  csvRecord readRecord();
  field readField(const sourceChar& first);
  field readQuoted();
  field readUnquoted(const sourceChar& first);
  field afterQuote(std::string& text);
  static field endAt(const sourceChar& c, std::string& text);
  static field failed(Error err);
  sourceChar next();
  Error parseError(const char* message) const;

  charSource source_;
  // Lines count from 1, one more per record begun and per LF inside quotes;
  // the column is that of the last character read, counted from 0.
  int64_t line_ = 0;
  int64_t column_ = -1;
  bool sourceFailed_ = false;  // the record being read met a read failure
};
