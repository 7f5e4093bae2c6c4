// CSV reader of segment hash files: separator ",", exactly the fields of a
// hash-file line (results/hash_line.h) per record, strict quotes, UTF-8, a 4096-byte buffer. Its error texts are part
// of the diff file format. Memory stays bounded whatever the file holds: a
// record longer than kMaxRecordChars is an error, and the rest of its line is
// skipped without being stored; so is the rest of a line broken off by a read
// failure, so that one bad line never reads as several records.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/files.h"
#include "results/char_source.h"
#include "results/hash_line.h"

struct csvRecord {
  std::vector<std::string> fields;
  bool eof = false;  // the end of the input: no record, no error
  Error err;         // "line %d, column %d: ..." or a read failure's text
  bool readFailed = false;  // err is a read failure of the file
  // The file kept failing (kMaxFailedReadsInARow reads in a row) while the
  // rest of the broken line was skipped: nothing more can be read.
  bool unreadable = false;
};

class csvReader {
 public:
  explicit csvReader(inputFile& in);
  csvRecord read();

  static constexpr size_t kFieldsPerRecord = kHashLineFields;
  // Far beyond any real line: a sha512 line is under 200 characters.
  static constexpr int64_t kMaxRecordChars = 65536;
  static constexpr int kMaxFailedReadsInARow = 16;

 private:
  struct field;
  // Where in a record the last character was read.
  enum class place { fieldStart, unquoted, quoted, afterQuote };
  bool skipRestOfLine();
  place placeAfter(place at, char32_t ch);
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
  bool tooLong_ = false;       // the record being read passed kMaxRecordChars
  int64_t recordChars_ = 0;
  place at_ = place::fieldStart;
};
