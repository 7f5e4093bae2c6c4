// Where the parent of a differencing image lies: the name the child
// records (its backslashes read as slashes), taken from the child's folder
// unless it is absolute.
#pragma once

#include <string>

std::string parentPath(const std::string& childPath, const std::string& recorded);

// How many parents deep a chain is followed before it counts as a loop.
constexpr int kMaxParentDepth = 64;
