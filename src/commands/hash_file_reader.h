// Turns a segment hash file into the work of a verify run: a range to read
// and an expected segment per usable line, an error segment per bad line.
#pragma once

#include <cstdint>
#include <utility>

#include "base/channel.h"
#include "base/files.h"
#include "base/first_error.h"
#include "base/tasks.h"
#include "engine/segment.h"
#include <memory>

#include "results/peer_pieces.h"

// Starts the reading task in tasks; returns (ranges, expected segments).
// The expected segments may run `ahead` of their receiver: as far as the
// hashing takes ranges ahead of the segments it delivers, or further.
// A hash file that keeps failing to read ends the task with its failure
// recorded in errs; once errs holds any failure, lines still give expected
// segments but no range. errs must outlive the task.
std::pair<chanPtr<readRange>, chanPtr<segment>> readHashesFromFile(taskGroup& tasks, firstError& errs,
                                                                   inputFile& hashes, int64_t dataSize,
                                                                   size_t ahead);

// The same for the pieces another tool listed (results/peer_pieces.h), its
// algorithm chosen: each piece's bytes exactly, a piece that ends with the
// image (toEnd) taking the partial last sector the tool leaves unnamed. A
// read failure of the file ends the task with the failure in errs.
std::pair<chanPtr<readRange>, chanPtr<segment>> readPiecesFromFile(taskGroup& tasks, firstError& errs,
                                                                   std::shared_ptr<peerPieces> pieces,
                                                                   int64_t dataSize, size_t ahead);

// The bytes of a piece in an image of dataSize bytes: a piece that ends
// with the image grows by the image's partial last sector.
readRange pieceBytes(const listedPiece& piece, int64_t dataSize);
