// A raw image kept as files of one size each (the last one shorter), the
// bytes at offset o in part o / size: a split set, or one raw file when
// there is one part. Every part is created when the writer is opened.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "imaging/image_writer.h"

// The set of the parts named names (image_names.h), each partSize bytes
// but the last, of an image of mediaSize bytes. With kImageSizeUnknown,
// names holds the first part only (created now) and the image is written
// in order: every further part is created, through files, when the bytes
// reach it, and the last one ends where the bytes end.
std::unique_ptr<imageWriter> openSplitWriter(const std::vector<std::string>& names, int64_t partSize,
                                             int64_t mediaSize, imageFiles& files, Error* err);

// The same over parts already opened (or taken over), one per name.
std::unique_ptr<imageWriter> splitWriterOver(const std::vector<std::string>& names,
                                             std::vector<std::unique_ptr<outputFile>> parts, int64_t partSize,
                                             int64_t mediaSize, imageFiles& files);
