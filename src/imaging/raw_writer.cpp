#include "imaging/raw_writer.h"

#include <algorithm>
#include <cstdint>

#include "imaging/split_writer.h"

// One part that holds the whole image.
std::unique_ptr<imageWriter> openRawWriter(const std::string& target, int64_t mediaSize, imageFiles& files,
                                           Error* err) {
  int64_t partSize = mediaSize == kImageSizeUnknown ? INT64_MAX : std::max<int64_t>(mediaSize, 1);
  return openSplitWriter({target}, partSize, mediaSize, files, err);
}
