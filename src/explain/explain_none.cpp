// Builds without The Sleuth Kit's library cannot explain ranges; the
// command line refuses --explain in them before anything is read.
#include "explain/explanation.h"

bool explainAvailable() { return false; }

Error explainRanges(inputFile&, int64_t, const std::vector<sectorRange>&, std::vector<explanation>*) {
  return std::string("--explain is not available in this build");
}

std::vector<partitionBound> imagePartitions(inputFile&, int64_t) { return {}; }
