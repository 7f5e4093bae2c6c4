// Channels, the joints of the pipelines, and a wait group.
// An unbuffered channel (capacity 0) completes a send only when a receiver
// has taken the value. A buffered one holds up to its capacity of values,
// so that a sender of many small values (a range or a digest per line of a
// long hash file) and its receiver do not wake each other for every one.
// The one sender closes the channel after its last value and receivers
// drain it.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

template <typename T>
class channel {
 public:
  explicit channel(size_t capacity = 0) : capacity_(capacity) {}
  channel(const channel&) = delete;
  channel& operator=(const channel&) = delete;

  // Blocks until v is held (buffered) or a receiver has taken it
  // (unbuffered). Sending on a closed channel is a programming error.
  void send(T v) {
    std::unique_lock<std::mutex> lock(mu_);
    size_t room = capacity_ == 0 ? 1 : capacity_;
    senderCanPut_.wait(lock, [&] { return held_.size() < room; });
    held_.push_back(std::move(v));
    uint64_t ticket = ++sent_;
    receiverCanTake_.notify_one();
    if (capacity_ == 0) taken_cv_.wait(lock, [&] { return taken_ >= ticket; });
  }

  // The next value, or nullopt once the channel is closed and drained.
  std::optional<T> receive() {
    std::unique_lock<std::mutex> lock(mu_);
    receiverCanTake_.wait(lock, [&] { return !held_.empty() || closed_; });
    if (held_.empty()) return std::nullopt;
    return take();
  }

  // The next value if one is held now; never waits.
  std::optional<T> tryReceive() {
    std::unique_lock<std::mutex> lock(mu_);
    if (held_.empty()) return std::nullopt;
    return take();
  }

  void close() {
    std::lock_guard<std::mutex> lock(mu_);
    closed_ = true;
    receiverCanTake_.notify_all();
  }

 private:
  std::optional<T> take() {
    std::optional<T> v(std::move(held_.front()));
    held_.pop_front();
    ++taken_;
    if (capacity_ == 0) taken_cv_.notify_all();
    senderCanPut_.notify_one();
    return v;
  }

  const size_t capacity_;
  std::mutex mu_;
  std::condition_variable senderCanPut_;
  std::condition_variable receiverCanTake_;
  std::condition_variable taken_cv_;
  std::deque<T> held_;
  uint64_t sent_ = 0;
  uint64_t taken_ = 0;
  bool closed_ = false;
};

template <typename T>
using chanPtr = std::shared_ptr<channel<T>>;

// capacity 0: unbuffered.
template <typename T>
chanPtr<T> makeChannel(size_t capacity = 0) {
  return std::make_shared<channel<T>>(capacity);
}

// How many per-line values a pipeline stage may hold ahead of the next.
constexpr size_t kLineQueue = 256;

// Counts running tasks; wait() returns once the count is back to zero.
class waitGroup {
 public:
  void add(int n) {
    std::lock_guard<std::mutex> lock(mu_);
    count_ += n;
    if (count_ == 0) cv_.notify_all();
  }
  void done() { add(-1); }
  void wait() {
    std::unique_lock<std::mutex> lock(mu_);
    cv_.wait(lock, [&] { return count_ == 0; });
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  int64_t count_ = 0;
};
