// A raw or split image written by one thread of its own, the bytes given
// to it from several threads at once: each caller's bytes are copied into
// a bounded queue and the caller goes on. Writes to one file wait on each
// other in the kernel (one lock per file on most file systems, tmpfs
// among them); from one thread they follow each other without that, in
// the pieces given. A failed write is returned by the next WriteAt and by
// Finish; no byte put after it is written.
#pragma once

#include <cstdint>
#include <memory>

#include "imaging/image_writer.h"

// inner's WriteAt is called from the one thread, in the order the bytes
// came; the queue holds at most budget bytes (a larger piece waits for an
// empty queue and goes alone).
std::unique_ptr<imageWriter> writeBehind(std::unique_ptr<imageWriter> inner, int64_t budget);
