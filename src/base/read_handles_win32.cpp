/*
 * Lends each reader an idle handle, else a newly reopened one, else the first handle in turn.
 */
#include "base/read_handles_win32.h"

namespace platform {

readHandles::~readHandles() {
  for (HANDLE h : reopened_) CloseHandle(h);
}

HANDLE readHandles::take() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (!idle_.empty()) {
      HANDLE h = idle_.back();
      idle_.pop_back();
      return h;
    }
  }
  HANDLE h = ReOpenFile(first_, access_, share_, flags_);
  if (isValid(h)) {
    if (prepare_) prepare_(h);
    std::lock_guard<std::mutex> lock(mu_);
    reopened_.push_back(h);
    return h;
  }
  // Stays locked after returning: the same thread must call give(), or the next reader to reach
  // this waits forever.
  firstTurn_.lock();
  return first_;
}

void readHandles::give(HANDLE h) {
  if (h == first_) {
    firstTurn_.unlock();
    return;
  }
  std::lock_guard<std::mutex> lock(mu_);
  idle_.push_back(h);
}

}  // namespace platform
