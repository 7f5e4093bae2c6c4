#include "base/files.h"

#include "base/fatal.h"

int64_t fileSize(inputFile& input) {
  statResult st = input.Stat();
  checkErr(st.err);
  return st.status.size;
}
