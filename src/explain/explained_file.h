// The Explained- file beside the diff file: a header line, then one CSV
// line per explanation; and the summary line that points to it. The text
// fields come from the evidence: they are written as evidenceCsvField
// gives them, so that each stays on its line, reads back to its bytes and
// starts no formula in a spreadsheet.
#pragma once

#include <string>
#include <vector>

#include "base/error.h"
#include "base/files.h"
#include "explain/explanation.h"

// The header line's fields, in the order of every line.
extern const std::vector<std::string> kExplainedHeader;

// Writes the header and every line and flushes; returns the first failure.
Error writeExplanations(outputFile& out, const std::vector<explanation>& lines);

// "LABEL explained: 3 files, 1 unallocated; see NAME" (LABEL "Changed
// ranges" for verify, "Unreadable ranges" for calc): distinct
// files and directories hit, then the number of lines of every other kind
// that occurs.
std::string explanationSummary(const std::vector<explanation>& lines, const std::string& label,
                               const std::string& fileName);
