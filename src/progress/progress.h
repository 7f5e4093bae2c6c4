// The console progress line over the input's size, and the summary below it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>


struct progressCallbacks {
  std::function<void(int64_t n)> progress;
  std::function<void(const std::string& finishStr)> finishProgress;
  // acquire's: n more bytes written to the image (a no-op elsewhere).
  std::function<void(int64_t n)> written = [](int64_t) {};
};

// The total of a source whose size is known only at its end (standard
// input): no percentage, no time left.
constexpr int64_t kUnknownTotal = -1;

// Over total bytes (the input's size); with showProgress false both
// callbacks do nothing. done: bytes that count as processed before the
// first call (a resumed run's kept segments); the time left is reckoned
// from the rest. quiet: no progress line, only the summary.
progressCallbacks getProgress(bool showProgress, int64_t total, int64_t done = 0, bool quiet = false);
// The summary alone, with its note when the count is not the total (a
// total known: not kUnknownTotal).
progressCallbacks createSummaryOnly(int64_t total, std::function<void(const std::string& text)> write,
                                    int64_t done = 0);
progressCallbacks createProgress(int64_t total, int64_t done = 0);

// What a display draws with. createProgress uses the console, the steady
// clock and standard output; tests inject their own.
struct progressEnv {
  std::function<int()> consoleColumns;  // 0 when not a console
  std::function<int64_t()> nowNs;       // a monotonic clock
  std::function<void(const std::string& text)> write;
  std::chrono::milliseconds redrawPeriod{100};
};

// createProgress over env. progress is called from one task; finishProgress
// is called once, after the last progress call.
progressCallbacks createProgressWith(int64_t total, progressEnv env, int64_t done = 0);

// acquire's line (progress_line.h: acquireLine): the bytes read and
// written over total, or kUnknownTotal, done of them read and written
// before a resumed run began; as getProgress otherwise.
progressCallbacks getAcquireProgress(bool showProgress, int64_t total, int64_t done = 0, bool quiet = false);
progressCallbacks createAcquireProgressWith(int64_t total, progressEnv env, int64_t done = 0);
