#include "engine/chunk_copy.h"

namespace {

void writeChunks(firstError& errs, const byteSink& sink, channel<segmentChunk>& in) {
  bool segmentStarts = true;
  int64_t offset = 0;  // within the current segment
  bool broken = false;
  auto take = [&](const segmentChunk& part) {
    int64_t at = part.baseSegmentStart + (segmentStarts ? 0 : offset);
    int64_t n = static_cast<int64_t>(part.data.size());
    offset = segmentStarts ? n : offset + n;
    segmentStarts = part.isLast;
    if (broken || n == 0) return;
    broken = errs.check(sink(at, part.data));
  };
  while (std::optional<segmentChunk> chunk = in.receive()) forEachPart(*chunk, take);
}

}  // namespace

void copyChunks(taskGroup& tasks, firstError& errs, const byteSink& sink, chanPtr<segmentChunk> in) {
  tasks.start([&errs, &sink, in] { writeChunks(errs, sink, *in); });
}
