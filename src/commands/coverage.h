// What a verify run read: the segments computed and the bytes of the image
// they cover, each byte counted once however the listed ranges overlap.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "base/channel.h"
#include "base/tasks.h"
#include "engine/segment.h"

class coverage {
 public:
  void add(int64_t start, int64_t length);
  int64_t segments() const;
  int64_t bytes() const;

 private:
  mutable std::mutex mu_;
  std::map<int64_t, int64_t> spans_;  // start -> end, disjoint, not touching
  int64_t segments_ = 0;
  int64_t bytes_ = 0;
};

// Passes every segment on unchanged and adds it to seen.
chanPtr<segment> countSegments(taskGroup& tasks, chanPtr<segment> in, std::shared_ptr<coverage> seen);
