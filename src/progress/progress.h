// The console progress line over the input's size, and the summary below it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "base/files.h"

struct progressCallbacks {
  std::function<void(int64_t n)> progress;
  std::function<void(const std::string& finishStr)> finishProgress;
};

// With showProgress false both callbacks do nothing.
progressCallbacks getProgress(bool showProgress, inputFile& fileForProgress);
progressCallbacks createProgress(int64_t total);
