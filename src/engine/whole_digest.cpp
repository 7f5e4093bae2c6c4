#include "engine/whole_digest.h"

#include <optional>
#include <utility>

#include "base/strings.h"
#include "engine/reader.h"

namespace {

std::string reasonAt(const char* form, int64_t a, int64_t b = 0) {
  return formatString(form, static_cast<long long>(a), static_cast<long long>(b));
}

// Once the ranges are known not to cover the image in order, or a write
// failed, the remaining chunks are taken without being digested.
wholeDigest digestChunks(firstError& errs, hashContainer hc, channel<segmentChunk>& in, int64_t imageSize) {
  contiguityCheck order;
  Error failure;
  bool segmentStarts = true;
  int64_t offset = 0;  // within the current segment
  auto take = [&](const segmentChunk& part) {
    int64_t n = static_cast<int64_t>(part.data.size());
    order.range(part.baseSegmentStart + (segmentStarts ? 0 : offset), n);
    offset = segmentStarts ? n : offset + n;
    segmentStarts = part.isLast;
    if (order.broken() || failure) return;
    failure = hc.h->write(part.data);
    errs.check(failure);
  };
  while (std::optional<segmentChunk> chunk = in.receive()) forEachPart(*chunk, take);
  if (failure) return wholeDigest{hc.name, {}, *failure};
  wholeDigest d{hc.name, {}, order.gapReason(imageSize)};
  if (!d.reason.empty()) return d;
  if (Error err = hc.h->sum(&d.hash)) {
    errs.set(*err);
    d.reason = *err;
  }
  return d;
}

}  // namespace

void contiguityCheck::range(int64_t start, int64_t length) {
  if (broken()) return;
  if (start > next_) {
    reason_ = reasonAt("no listed range covers bytes %lld to %lld.", next_, start - 1);
  } else if (start < next_) {
    reason_ = reasonAt("the listed ranges overlap or go back at byte %lld.", start);
  }
  next_ = start + length;
}

std::string contiguityCheck::gapReason(int64_t size) const {
  if (broken()) return reason_;
  if (size == kAnySize) return std::string();
  if (next_ < size) return reasonAt("no listed range covers bytes %lld to %lld.", next_, size - 1);
  if (next_ > size) {
    return reasonAt("the listed ranges end at byte %lld, beyond the image's %lld bytes.", next_, size);
  }
  return std::string();
}

chanPtr<wholeDigest> digestWhole(taskGroup& tasks, firstError& errs, hashContainer hc, chanPtr<segmentChunk> in,
                                 int64_t imageSize) {
  chanPtr<wholeDigest> out = makeChannel<wholeDigest>();
  tasks.start([&errs, hc = std::move(hc), in, out, imageSize] {
    out->send(digestChunks(errs, hc, *in, imageSize));
    out->close();
  });
  return out;
}
