// A task group: tasks that run beside their starter on threads of their own
// and are joined. wait() and the destructor return only after every task
// started in the group has ended, so nothing a task uses may go before it.
// Tasks never end the process: they record their failures (firstError) for
// the starter to report once they have been joined.
#pragma once

#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "base/process.h"

class taskGroup {
 public:
  taskGroup() = default;
  taskGroup(const taskGroup&) = delete;
  taskGroup& operator=(const taskGroup&) = delete;
  ~taskGroup() { wait(); }

  template <typename F>
  void start(F&& fn) {
    std::lock_guard<std::mutex> lock(mu_);
    threads_.emplace_back([task = std::forward<F>(fn)]() mutable {
      platform::leaveInterruptionToStarter();
      task();
    });
  }

  // Joins every task started so far, and those they start meanwhile.
  void wait() {
    for (std::vector<std::thread> started = take(); !started.empty(); started = take()) {
      for (std::thread& t : started) t.join();
    }
  }

 private:
  std::vector<std::thread> take() {
    std::lock_guard<std::mutex> lock(mu_);
    return std::exchange(threads_, {});
  }

  std::mutex mu_;
  std::vector<std::thread> threads_;
};
