#include "results/diff_line.h"

#include <vector>

#include "base/fatal.h"

namespace {

// Every diff line reaches the file before the comparer goes on, so a run
// that ends on an error leaves whole lines behind.
void writeLine(csvWriter& w, const std::vector<std::string>& fields) {
  lnCheckErr(w.write(fields));
  w.flush();
  lnCheckErr(w.error());
}

}  // namespace

void writeDiffLine(csvWriter& w, int64_t startLba, int64_t endLba) {
  writeLine(w, {std::to_string(startLba), std::to_string(endLba)});
}

void writeErrorLine(csvWriter& w, const std::string& errorString) {
  writeLine(w, {errorString});
}
