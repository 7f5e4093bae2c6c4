// Words that every report format uses alike.
#pragma once

#include <string>
#include <vector>

#include "reports/report_facts.h"

// "hashed", "matched", "different", "unusable", "unreadable".
const char* outcomeName(rangeOutcome outcome);

// "completed", or "error: " and the error that ended the run.
std::string outcomeText(const runFacts& facts);

// The command line as typed, quoted as the case log quotes it.
std::string commandLineText(const std::vector<std::string>& words);

// The verdict in plain words, for people: "Unchanged: every listed byte was
// read and matched", "Changed: 2 segments differ", "Changed: stored md5
// differs from the image's; ...", ...
std::string verdictText(const runFacts& facts);

// What no listed range covers, in plain words: "1,048,576 bytes after
// sector 20479", "4,194,304 bytes in 2 gaps", or both joined by "and".
std::string uncoveredText(const uncoveredParts& uncovered);

// The console's and the case log's note of it; with --complete, that it
// counts as not verified.
std::string uncoveredNote(const uncoveredParts& uncovered, bool complete);

// A count with its digits in groups of three: "1,048,576".
std::string groupedNumber(int64_t n);
// A digest that the image's container stores differs from the image's:
// never a good verdict.
bool storedDigestDiffers(const runFacts& facts);

// A byte count in the largest binary unit that keeps it above 1: "1.5 GiB".
std::string sizeText(int64_t bytes);
