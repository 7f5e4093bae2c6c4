// Lines of the diff file: "startLba,endLba" for a differing segment, one
// quoted field for an unusable line of the hash file.
#pragma once

#include <cstdint>
#include <string>

#include "results/csv_writer.h"

// Both write and flush one line; they return the failure of either.
Error writeDiffLine(csvWriter& w, int64_t startLba, int64_t endLba);
Error writeErrorLine(csvWriter& w, const std::string& errorString);
