/*
 * Keeps the first error under a mutex, with an atomic flag for polling without the lock.
 */
#include "base/first_error.h"

#include <utility>

bool firstError::set(std::string err) {
  std::lock_guard<std::mutex> lock(mu_);
  if (err_) return false;
  err_ = std::move(err);
  // Set last: a true flag means err_ is filled.
  failed_.store(true, std::memory_order_release);
  return true;
}

bool firstError::check(const Error& err) {
  if (err) set(*err);
  return err.has_value();
}

Error firstError::error() const {
  std::lock_guard<std::mutex> lock(mu_);
  return err_;
}
