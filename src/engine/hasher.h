// The segment hasher: turns one consumer's chunk stream into finished
// segments with their digests.
#pragma once

#include "base/channel.h"
#include "base/first_error.h"
#include "base/tasks.h"
#include "engine/hash_registry.h"
#include "engine/segment.h"

// Starts the hasher task in tasks; the returned channel is closed after the
// last segment. A digest failure is recorded in errs; from then on, and once
// errs holds any failure, the open segment is partial and is dropped: only
// whole segments are sent. errs must outlive the task. With blockSize, the
// same bytes also give each segment its block digests.
chanPtr<segment> calculateHash(taskGroup& tasks, firstError& errs, hashContainer hc, chanPtr<segmentChunk> in,
                               int64_t blockSize = 0);

// Digest into seg, send it, reset the engine; a digest that cannot be
// finished is returned, and nothing is sent.
Error finalizeSegment(digestEngine& h, segment seg, channel<segment>& out);
