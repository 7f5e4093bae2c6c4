// The names of the parts of a split raw image, as imaging tools and split(1)
// give them: NAME.001, NAME.002, ... (three or more digits, growing past
// 999 as NAME.1000) or NAME.aa, NAME.ab, ... (two or more lowercase letters;
// split's default two letters go on as NAME.zaaa after NAME.yz).
#pragma once

#include <string>

// True when path names the first part of a split set: NAME.001 (any number
// of zeros before the 1, three digits at least) or NAME.aa (all a's).
bool isFirstSplitPart(const std::string& path);

// The name of the part after path in its set; empty when path is no part
// name or its sequence has no further name (NAME.zz for fixed widths).
std::string nextSplitPart(const std::string& path);

// The first part of the set that path would be a later part of (NAME.001
// for NAME.005, NAME.aa for NAME.ab); empty when path is no part name or is
// the first part itself.
std::string firstSplitPartOf(const std::string& path);
