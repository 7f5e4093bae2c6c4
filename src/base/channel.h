// Unbuffered channels, the joints of the pipelines, and a wait group.
// A send completes only when a receiver has taken the value; the one sender
// closes the channel after its last value and receivers drain it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

template <typename T>
class channel {
 public:
  channel() = default;
  channel(const channel&) = delete;
  channel& operator=(const channel&) = delete;

  // Blocks until a receiver has taken v. Sending on a closed channel is a
  // programming error.
  void send(T v) {
    std::unique_lock<std::mutex> lock(mu_);
    senderCanPut_.wait(lock, [&] { return !slot_.has_value(); });
    slot_.emplace(std::move(v));
    uint64_t ticket = ++sent_;
    receiverCanTake_.notify_one();
    taken_cv_.wait(lock, [&] { return taken_ >= ticket; });
  }

  // The next value, or nullopt once the channel is closed and drained.
  std::optional<T> receive() {
    std::unique_lock<std::mutex> lock(mu_);
    receiverCanTake_.wait(lock, [&] { return slot_.has_value() || closed_; });
    if (!slot_.has_value()) return std::nullopt;
    std::optional<T> v(std::move(slot_));
    slot_.reset();
    ++taken_;
    taken_cv_.notify_all();
    senderCanPut_.notify_one();
    return v;
  }

  void close() {
    std::lock_guard<std::mutex> lock(mu_);
    closed_ = true;
    receiverCanTake_.notify_all();
  }

 private:
  std::mutex mu_;
  std::condition_variable senderCanPut_;
  std::condition_variable receiverCanTake_;
  std::condition_variable taken_cv_;
  std::optional<T> slot_;
  uint64_t sent_ = 0;
  uint64_t taken_ = 0;
  bool closed_ = false;
};

template <typename T>
using chanPtr = std::shared_ptr<channel<T>>;

template <typename T>
chanPtr<T> makeChannel() {
  return std::make_shared<channel<T>>();
}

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
