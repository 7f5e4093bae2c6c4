// The format of an image target, chosen by its name: NAME.E01 an EWF image,
// NAME.001 (or NAME.000, NAME.aa) the first part of a split raw set, any
// other name one raw file; and the checks of the part size and the
// compression against that format, made before anything is read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/error.h"

enum class imageFormat { raw, split, ewf };

// How the chunks of an EWF image are compressed (libewf's levels).
enum class imageCompression { none, fast, best };

struct imageTarget {
  imageFormat format = imageFormat::raw;
  // The size of each part or segment file in bytes; 0 for one raw file and
  // for an EWF image whose segments take libewf's default size.
  int64_t split = 0;
  imageCompression compression = imageCompression::none;
};

// The value of --compress: "none", "fast" or "best".
Error parseCompression(const std::string& text, imageCompression* compression);

// Chooses the format of target by its name and checks the options given
// for it: split is --split in bytes (0 when not given), compression
// --compress (none when not given). A split set needs split; one raw file
// takes neither; only an EWF image is compressed.
Error chooseTarget(const std::string& target, int64_t split, std::optional<imageCompression> compression,
                   imageTarget* chosen);
