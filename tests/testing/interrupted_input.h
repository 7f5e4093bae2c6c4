// A fake input that requests an interruption once its reads have delivered
// more than byte `at`, as Ctrl-C in the middle of a run does. Positioned
// reads count too, from any thread: the bytes of all reads together.
#pragma once

#include <atomic>
#include <cstdint>
#include <span>
#include <utility>

#include "base/interruption.h"
#include "testing/fake_input.h"

class interruptedInput : public fakeInput {
 public:
  interruptedInput(fakeInput f, int64_t at) : fakeInput(std::move(f)), at_(at) {}
  ~interruptedInput() override { clearInterruptionForTesting(); }
  readResult Read(std::span<uint8_t> buffer) override { return counted(fakeInput::Read(buffer)); }
  readResult ReadAt(int64_t offset, std::span<uint8_t> buffer) override {
    return counted(fakeInput::ReadAt(offset, buffer));
  }

 private:
  readResult counted(readResult r) {
    if (delivered_.fetch_add(r.n) + r.n > at_) requestInterruption();
    return r;
  }

  int64_t at_;
  std::atomic<int64_t> delivered_{0};
};
