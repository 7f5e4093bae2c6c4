// The segment files of an EWF image as one acquisition. libewf checks each
// segment file against the first as it opens them (the set identifier where
// the acquiring tool wrote one, the media's size and chunks, the segment
// numbers, where the set ends) but does not say which one failed.
#pragma once

#include <string>
#include <vector>

#include "base/error.h"
#include "media/ewf_handle.h"

// Opens handle on the segment files. When libewf refuses the set while its
// first segment file opens alone, the error names the segment file that
// does not belong, with libewf's reason where it gives one:
// "segment file ev.E04 is not of the acquisition of ev.E01: GUID does not match".
Error openSegmentSet(const std::vector<std::string>& segments, ewfHandle* handle);
