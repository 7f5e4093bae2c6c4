// Lines of the diff file: "startLba,endLba" for a differing segment, one
// quoted field for an unusable line of the hash file.
#pragma once

#include <cstdint>
#include <string>

#include "results/csv_writer.h"

// Both write, flush and end the process on a failure (newline form).
void writeDiffLine(csvWriter& w, int64_t startLba, int64_t endLba);
void writeErrorLine(csvWriter& w, const std::string& errorString);
