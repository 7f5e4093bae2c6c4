// What the image writers' tests share: a generated source, writing it
// through a writer in pieces and in a chosen order, and reading an image
// back through --media's reader.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/error.h"
#include "imaging/image_writer.h"
#include "outputs/output_set.h"

// A disk of size bytes: a pattern, with a run of zeros in its middle third
// (chunks that compress to nothing) and a pattern again after it.
std::string sourceBytes(int64_t size);

// The offsets of pieces of piece bytes that cover size, in the order
// written: forward, backward, or the even pieces and then the odd ones.
enum class writeOrder { forward, backward, evensThenOdds };
std::vector<int64_t> pieceOffsets(int64_t size, int64_t piece, writeOrder order);

// Writes source through writer, piece by piece in that order; the first
// error.
Error writeSource(imageWriter& writer, const std::string& source, int64_t piece, writeOrder order);

// The image written to target in a folder, through the run's set of
// outputs: every name planned, created, written, finished and published.
struct writtenImage {
  std::vector<std::string> files;  // what the writer says it made
  Error err;
};
writtenImage writeImage(const std::string& target, const imageTarget& chosen, const imageParams& params,
                        const std::string& source, int64_t piece, writeOrder order);

// The disk that path holds, read whole through --media's reader.
std::string readDisk(const std::string& path, Error* err);
