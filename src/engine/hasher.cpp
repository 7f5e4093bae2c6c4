#include "engine/hasher.h"

#include <optional>
#include <utility>

#include "base/fatal.h"

namespace {

// The engine takes each chunk's bytes completely before the next chunk is
// asked for, so the reader may refill that buffer afterwards.
void hashSegments(digestEngine& h, channel<segmentChunk>& in, channel<segment>& out) {
  segment currentSegment;
  while (std::optional<segmentChunk> chunk = in.receive()) {
    lnCheckErr(h.write(chunk->data));
    if (currentSegment.length == 0) currentSegment.start = chunk->baseSegmentStart;
    currentSegment.length += static_cast<int64_t>(chunk->data.size());
    if (chunk->isLast) currentSegment = finalizeSegment(h, std::move(currentSegment), out);
  }
  // A stream that ended without a last mark still yields what it delivered.
  if (currentSegment.length > 0) finalizeSegment(h, std::move(currentSegment), out);
  out.close();
}

}  // namespace

chanPtr<segment> calculateHash(taskGroup& tasks, hashContainer hc, chanPtr<segmentChunk> in) {
  chanPtr<segment> out = makeChannel<segment>();
  tasks.start([h = hc.h, in, out] { hashSegments(*h, *in, *out); });
  return out;
}

// Reset only after the receiver has taken the segment: no byte of the next
// segment reaches the engine before that, so a slow receiver holds back the
// hasher and, through it, the reader.
segment finalizeSegment(digestEngine& h, segment seg, channel<segment>& out) {
  seg.hash = h.sum();
  out.send(std::move(seg));
  h.reset();
  return segment{};
}
