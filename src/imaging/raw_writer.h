// A raw image in one file: the image's bytes as they are.
#pragma once

#include <memory>
#include <string>

#include "imaging/image_writer.h"

std::unique_ptr<imageWriter> openRawWriter(const std::string& target, int64_t mediaSize, imageFiles& files,
                                           Error* err);
