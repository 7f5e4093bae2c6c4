#include "imaging/raw_writer.h"

#include <algorithm>

#include "imaging/split_writer.h"

// One part that holds the whole image.
std::unique_ptr<imageWriter> openRawWriter(const std::string& target, int64_t mediaSize, imageFiles& files,
                                           Error* err) {
  return openSplitWriter({target}, std::max<int64_t>(mediaSize, 1), mediaSize, files, err);
}
