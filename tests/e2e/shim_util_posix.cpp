#include "e2e/shim_util_posix.h"

#include <chrono>
#include <cstdlib>
#include <thread>

std::string shimSanitizerOption() {
  const char* set = std::getenv("ASAN_OPTIONS");
  std::string asan = set ? set : "";
  return "ASAN_OPTIONS=" + asan + (asan.empty() ? "" : ":") + "verify_asan_link_order=0";
}

bool eventually(const std::function<bool()>& condition) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}
