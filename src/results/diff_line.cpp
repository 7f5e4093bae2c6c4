#include "results/diff_line.h"

#include <vector>

namespace {

// Every diff line reaches the file before the comparer goes on, so a run
// that ends on an error leaves whole lines behind.
Error writeLine(csvWriter& w, const std::vector<std::string>& fields) {
  if (Error err = w.write(fields)) return err;
  w.flush();
  return w.error();
}

}  // namespace

Error writeDiffLine(csvWriter& w, int64_t startLba, int64_t endLba) {
  return writeLine(w, {std::to_string(startLba), std::to_string(endLba)});
}

Error writeErrorLine(csvWriter& w, const std::string& errorString) {
  return writeLine(w, {errorString});
}
