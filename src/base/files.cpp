/*
 * Takes the size from Stat and passes its error on.
 */
#include "base/files.h"

Error fileSize(inputFile& input, int64_t* size) {
  statResult st = input.Stat();
  if (st.err) return st.err;
  *size = st.status.size;
  return std::nullopt;
}
