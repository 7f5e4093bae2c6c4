// The layout of a line of a segment hash file, written down once: the
// digest in lowercase hex, then the first and the last 512-byte sector of
// the segment, separated by commas. The reader, the writer, the check of an
// input's structure and the manual take it from here.
#pragma once

#include <cstddef>

enum class hashLineField : size_t { digest, firstSector, lastSector };

inline constexpr size_t kHashLineFields = 3;

// The commas of a whole line.
inline constexpr size_t kHashLineCommas = kHashLineFields - 1;

// The layout in the manual's words.
inline constexpr const char* kHashLineText =
    "the digest in lowercase hexadecimal, the first and the last sector, separated by commas";

// The index of field in a line's fields.
constexpr size_t fieldIndex(hashLineField field) { return static_cast<size_t>(field); }
