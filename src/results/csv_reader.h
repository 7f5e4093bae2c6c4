// CSV reader of segment hash files: separator ",", exactly three fields per
// record, strict quotes, UTF-8, a 4096-byte buffer. Its error texts are part
// of the diff file format.
#pragma once

#include <string>
#include <vector>

#include "base/error.h"
#include "base/files.h"

struct csvRecord {
  std::vector<std::string> fields;
  bool eof = false;  // the end of the input: no record, no error
  Error err;         // "line %d, column %d: ..." or a read failure's text
};

class csvReader {
 public:
  explicit csvReader(inputFile& in);
  csvRecord read();
};
