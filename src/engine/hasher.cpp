#include "engine/hasher.h"

#include <optional>
#include <utility>

#include "engine/bad_sectors.h"
#include "engine/block_digests.h"

namespace {

// The engine takes each chunk's bytes completely before the next chunk is
// asked for, so the reader may refill that buffer afterwards. After a
// failure the chunks still coming are taken unhashed, so that the reader is
// not left waiting until it sees the failure.
void hashSegments(digestEngine& h, firstError& errs, channel<segmentChunk>& in, channel<segment>& out,
                  blockDigester* blocks) {
  segment currentSegment;
  bool broken = false;
  auto take = [&](const segmentChunk& part) {
    if (!broken) broken = errs.check(h.write(part.data));
    if (broken) return;
    if (blocks) blocks->add(part.data);
    if (currentSegment.length == 0) currentSegment.start = part.baseSegmentStart;
    currentSegment.length += static_cast<int64_t>(part.data.size());
    for (const sectorRun& run : part.unreadable) appendRun(currentSegment.unreadable, run);
    if (!part.isLast) return;
    if (blocks) currentSegment.blocks = blocks->finish();
    broken = errs.check(finalizeSegment(h, std::exchange(currentSegment, segment{}), out));
  };
  while (std::optional<segmentChunk> chunk = in.receive()) forEachPart(*chunk, take);
  // A stream that ended without a last mark still yields what it delivered,
  // unless the run failed: then the reader stopped inside the segment.
  if (currentSegment.length > 0 && !errs.failed()) {
    if (blocks) currentSegment.blocks = blocks->finish();
    errs.check(finalizeSegment(h, std::move(currentSegment), out));
  }
  out.close();
}

}  // namespace

chanPtr<segment> calculateHash(taskGroup& tasks, firstError& errs, hashContainer hc, chanPtr<segmentChunk> in,
                               int64_t blockSize) {
  chanPtr<segment> out = makeChannel<segment>(kLineQueue);
  std::shared_ptr<blockDigester> blocks;
  if (blockSize > 0) blocks = std::make_shared<blockDigester>(blockSize);
  tasks.start([h = hc.h, &errs, in, out, blocks] { hashSegments(*h, errs, *in, *out, blocks.get()); });
  return out;
}

// Reset only once the segment is sent: a slow receiver whose queue is full
// holds back the hasher and, through it, the reader.
Error finalizeSegment(digestEngine& h, segment seg, channel<segment>& out) {
  if (Error err = h.sum(&seg.hash)) return err;
  out.send(std::move(seg));
  h.reset();
  return std::nullopt;
}
