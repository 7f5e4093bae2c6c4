// The first error of a group of tasks, kept as a value. Tasks that work
// together share one: the first error set wins and later ones are dropped
// (they are mostly echoes of the first: a stopped reader, a closed channel).
// Each task polls failed() at its next unit of work (a block, a line) and
// stops there, still passing on what it has finished; the starter joins the
// tasks and only then hands error() up to be reported, so nothing finished
// before the error is lost. Safe to use from any thread.
#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include "base/error.h"

class firstError {
 public:
  // Records err unless an error is held already; true when err won.
  bool set(std::string err);
  // Records err if it holds one; true when it held one (won or not).
  bool check(const Error& err);
  bool failed() const { return failed_.load(std::memory_order_acquire); }
  // The winning error, or nothing.
  Error error() const;

 private:
  mutable std::mutex mu_;
  Error err_;
  std::atomic<bool> failed_{false};
};
