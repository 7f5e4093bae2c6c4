#include "commands/image_copy.h"

namespace {

void writeChunks(firstError& errs, imageWriter& writer, channel<segmentChunk>& in) {
  bool segmentStarts = true;
  int64_t offset = 0;  // within the current segment
  bool broken = false;
  auto take = [&](const segmentChunk& part) {
    int64_t at = part.baseSegmentStart + (segmentStarts ? 0 : offset);
    int64_t n = static_cast<int64_t>(part.data.size());
    offset = segmentStarts ? n : offset + n;
    segmentStarts = part.isLast;
    if (broken || n == 0) return;
    broken = errs.check(writer.WriteAt(at, part.data));
  };
  while (std::optional<segmentChunk> chunk = in.receive()) forEachPart(*chunk, take);
}

}  // namespace

void copyChunks(taskGroup& tasks, firstError& errs, imageWriter& writer, chanPtr<segmentChunk> in) {
  tasks.start([&errs, &writer, in] { writeChunks(errs, writer, *in); });
}
