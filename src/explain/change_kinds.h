// The kinds of change a set of explained rows shows, in one line: so that
// "content of 3 files" reads apart from "file system structures: journal,
// superblock" (a mount), however many rows each gives.
#pragma once

#include <string>
#include <vector>

#include "explain/explanation.h"

// "content of 3 files; 1 metadata record; file system structures: $LogFile,
// $MFT, 2 unnamed; unallocated space; partition table": each kind that
// occurs, in that order, files and records counted once however many rows
// name them, structures by the names the rows give. Empty for no rows.
std::string changeKindsText(const std::vector<explanation>& lines);
