// The image written from the same read as the digests: one more consumer
// of the segment reader, whose chunks it writes to the image at their
// offsets, in the order read.
#pragma once

#include "base/channel.h"
#include "base/first_error.h"
#include "base/tasks.h"
#include "engine/segment.h"
#include "imaging/image_writer.h"

// Starts the consumer task in tasks. A failed write is recorded in errs and
// the chunks left are taken unwritten; writer and errs must outlive the
// task.
void copyChunks(taskGroup& tasks, firstError& errs, imageWriter& writer, chanPtr<segmentChunk> in);
