// A task group: tasks that run beside their starter on threads of their own
// and are joined. wait() and the destructor return only after every task
// started in the group has ended, so nothing a task uses may go before it.
// A fatal report from any thread still ends the process at once, through
// the fatal family's exit path, without joining: nothing runs after it.
#pragma once

#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

class taskGroup {
 public:
  taskGroup() = default;
  taskGroup(const taskGroup&) = delete;
  taskGroup& operator=(const taskGroup&) = delete;
  // Only a test's fatal hook throws; its tasks may then wait on channels
  // that nobody serves any more, and are left to end with the test process.
  ~taskGroup() {
    if (std::uncaught_exceptions() > 0) {
      for (std::thread& t : take()) t.detach();
      return;
    }
    wait();
  }

  template <typename F>
  void start(F&& fn) {
    std::lock_guard<std::mutex> lock(mu_);
    threads_.emplace_back(std::forward<F>(fn));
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
