// The names of the files an image is made of: the parts of a split raw set
// (NAME.001, NAME.002, ...; NAME.000, NAME.001, ...; NAME.aa, NAME.ab, ...,
// as --media reads them) and the segment files of an EWF image (NAME.E01
// to NAME.E99, then NAME.EAA, NAME.EAB, ... as libewf names them). Every
// name an image may take is known before it is written, so that the run
// checks them all with its other outputs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/error.h"
#include "imaging/target_format.h"

// True when target names the first part of a split set: NAME.001 or
// NAME.000 (three digits or more), NAME.aa (two letters or more).
bool isFirstPartName(const std::string& target);

// The first part of the set that target would be a later part of ("disk.000
// or disk.001" where either may start it); empty when it is none.
std::string firstPartOfLater(const std::string& target);

// The names of a set of count parts whose first part is first.
Error splitPartNames(const std::string& first, int64_t count, std::vector<std::string>* names);

// The name of segment file number (1 for target itself, NAME.E01).
std::string ewfSegmentName(const std::string& target, int64_t number);

// The most segment files an EWF image of mediaSize bytes can take when
// each holds at most segmentSize bytes (0: libewf's default size) and
// its header values take headerBytes: as many as with every chunk stored
// uncompressed, which libewf does with a chunk that compression does not
// make smaller.
int64_t ewfSegmentsAtMost(int64_t mediaSize, int64_t segmentSize, int64_t headerBytes);

// Every name the image of mediaSize bytes at target may take, in order; of
// an image of kImageSizeUnknown bytes, its first file only.
Error imageNames(const std::string& target, const imageTarget& chosen, int64_t mediaSize, int64_t headerBytes,
                 std::vector<std::string>* names);
