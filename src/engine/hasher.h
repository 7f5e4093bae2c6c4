// The segment hasher: turns one consumer's chunk stream into finished
// segments with their digests.
#pragma once

#include "base/channel.h"
#include "base/tasks.h"
#include "engine/hash_registry.h"
#include "engine/segment.h"

// Starts the hasher task in tasks; the returned channel is closed after the
// last segment.
chanPtr<segment> calculateHash(taskGroup& tasks, hashContainer hc, chanPtr<segmentChunk> in);

// Digest into seg, send it, reset the engine; returns the empty segment.
segment finalizeSegment(digestEngine& h, segment seg, channel<segment>& out);
