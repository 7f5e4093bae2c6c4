// A raw image kept as several files (NAME.001, NAME.002, ...), read as the
// one image they make together: the parts follow each other in order.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/files.h"
#include "media/split_names.h"

// Opens every part of the set whose first part is `first` (already open,
// under the name given, which firstName cuts into stem and counter). The
// parts are found by their names before any reading: a gap in the
// numbering, two names that both could come next, or an empty part is an
// error. A first part alone is a set of one part: the same bytes.
std::unique_ptr<inputFile> openSplitSet(std::unique_ptr<inputFile> first, const splitPartName& firstName,
                                        Error* err);

// The set made of parts already open, each of the size it has now; the set
// takes the first part's name. Parts must be non-empty.
std::unique_ptr<inputFile> joinParts(std::vector<std::unique_ptr<inputFile>> parts, Error* err);
