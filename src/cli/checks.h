// The argument checks that run after a successful parse. Each returns
// quietly or ends the process with a plain fatal report. The container
// extension check is in container_ext.h, output names in output_names.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/files.h"

// Lower-cases the names in place; at most kMostHashNames, each one the
// digest registry knows.
void checkHashNames(std::vector<std::string>& hashNames);
bool contains(const std::vector<std::string>& values, const std::string& value);
// Every different name once, in the order of first appearance.
std::vector<std::string> distinct(const std::vector<std::string>& names);
void checkSegmentSize(int64_t segmentSize);
// The directory part of an output prefix must exist.
void checkDirPathExistence(const std::string& path);
// A file can be written under path; leaves the file system unchanged.
void checkFileCreation(const std::string& path);
// The output name is no device name (NUL, COM1.txt ... on Windows).
void checkNotDevice(const std::string& path);
// Both checks above, for an output file that will surely be written.
void checkOutputFile(const std::string& path);
void fileIsNonEmptyFile(inputFile& f, const std::string& argName, const std::string& dirErrorStr,
                        const std::string& emptyErrorStr);
// At least two commas in the first 1,024 bytes, or another tool's
// piecewise digests (results/peer_hashes.h); leaves f at its start. A
// failed read or seek is reported with the platform's text.
void fileHasRightStructure(inputFile& f, const std::string& errorStr);
