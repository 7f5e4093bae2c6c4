// A relay that lets a sender run up to `capacity` values ahead of its
// receiver: values pass in order, closing passes through after the last
// one, and at most capacity values are held at any time.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

#include "base/channel.h"
#include "base/tasks.h"

template <typename T>
class relayQueue {
 public:
  explicit relayQueue(size_t capacity) : capacity_(capacity < 1 ? 1 : capacity) {}

  void fill(channel<T>& in) {
    while (std::optional<T> v = in.receive()) {
      std::unique_lock<std::mutex> lock(mu_);
      changed_.wait(lock, [this] { return held_.size() < capacity_; });
      held_.push_back(std::move(*v));
      changed_.notify_all();
    }
    std::lock_guard<std::mutex> lock(mu_);
    closed_ = true;
    changed_.notify_all();
  }

  void drain(channel<T>& out) {
    while (std::optional<T> v = next()) out.send(std::move(*v));
    out.close();
  }

 private:
  std::optional<T> next() {
    std::unique_lock<std::mutex> lock(mu_);
    changed_.wait(lock, [this] { return !held_.empty() || closed_; });
    if (held_.empty()) return std::nullopt;
    std::optional<T> v(std::move(held_.front()));
    held_.pop_front();
    changed_.notify_all();
    return v;
  }

  const size_t capacity_;
  std::mutex mu_;
  std::condition_variable changed_;
  std::deque<T> held_;
  bool closed_ = false;
};

// Starts the relay's two tasks in tasks and returns the channel it sends on.
template <typename T>
chanPtr<T> relayAhead(taskGroup& tasks, chanPtr<T> in, size_t capacity) {
  auto queue = std::make_shared<relayQueue<T>>(capacity);
  chanPtr<T> out = makeChannel<T>();
  tasks.start([queue, in] { queue->fill(*in); });
  tasks.start([queue, out] { queue->drain(*out); });
  return out;
}
