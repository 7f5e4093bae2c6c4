// Whole-image digests: one more consumer of the reader per algorithm, whose
// engine is never reset, so that it digests the image from its first byte
// to its last in the same single read. The digest stands only when the
// ranges read cover the image in order, without gap or overlap.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/channel.h"
#include "base/first_error.h"
#include "base/tasks.h"
#include "engine/hash_registry.h"
#include "engine/segment.h"

// Follows the ranges as they are read: each must start where the one before
// ended, the first at byte 0, the last ending at the image's end.
class contiguityCheck {
 public:
  void range(int64_t start, int64_t length);
  // Empty when the ranges so far cover [0, size) in order (of an input of
  // kAnySize, however far they reach); else why not, as a sentence.
  std::string gapReason(int64_t size) const;
  bool broken() const { return !reason_.empty(); }

 private:
  int64_t next_ = 0;
  std::string reason_;  // of the first break
};

struct wholeDigest {
  std::string name;            // the algorithm
  std::vector<uint8_t> hash;   // empty when not computed
  std::string reason;          // why not, when not computed
};

// Starts the consumer task in tasks; it sends one wholeDigest once in is
// closed, and ends when that has been received. A digest failure is
// recorded in errs and the chunks left are taken undigested; errs must
// outlive the task.
chanPtr<wholeDigest> digestWhole(taskGroup& tasks, firstError& errs, hashContainer hc, chanPtr<segmentChunk> in,
                                 int64_t imageSize);
