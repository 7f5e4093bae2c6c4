// A fake input that requests an interruption once its reads have delivered
// more than byte `at`, as Ctrl-C in the middle of a run does.
#pragma once

#include <cstdint>
#include <span>
#include <utility>

#include "base/interruption.h"
#include "testing/fake_input.h"

class interruptedInput : public fakeInput {
 public:
  interruptedInput(fakeInput f, int64_t at) : fakeInput(std::move(f)), at_(at) {}
  ~interruptedInput() override { clearInterruptionForTesting(); }
  readResult Read(std::span<uint8_t> buffer) override {
    readResult r = fakeInput::Read(buffer);
    delivered_ += r.n;
    if (delivered_ > at_) requestInterruption();
    return r;
  }

 private:
  int64_t at_;
  int64_t delivered_ = 0;
};
