// Handles for positioned reads on Windows. The reads through one handle
// opened without FILE_FLAG_OVERLAPPED are done one at a time by the system
// (it holds the handle's file object through each read), and each moves
// that handle's file position. So every reader at a time reads through a
// handle of its own, reopened from the first one (ReOpenFile: the same
// file or device, whatever its name has become since), and hands it back
// for the next reader; the first handle keeps its position for sequential
// reads. Where the system cannot reopen a handle, positioned reads take
// turns on the first one, as before.
#pragma once

#include "base/system_win32.h"

#include <functional>
#include <mutex>
#include <vector>

namespace platform {

class readHandles {
 public:
  // first stays owned by the caller; flags as first was opened with.
  // prepare is done to every reopened handle as it was to first.
  readHandles(HANDLE first, DWORD access, DWORD share, DWORD flags, std::function<void(HANDLE)> prepare = nullptr)
      : first_(first), access_(access), share_(share), flags_(flags), prepare_(std::move(prepare)) {}
  ~readHandles();
  readHandles(const readHandles&) = delete;
  readHandles& operator=(const readHandles&) = delete;

  // A handle that no other reader uses until it is given back.
  HANDLE take();
  void give(HANDLE h);

 private:
  HANDLE first_;
  DWORD access_, share_, flags_;
  std::function<void(HANDLE)> prepare_;
  std::mutex mu_;
  std::vector<HANDLE> idle_;
  std::vector<HANDLE> reopened_;
  std::mutex firstTurn_;  // the readers' turns on first_ where none reopens
};

}  // namespace platform
