#include "run/read_tally.h"

#include "base/strings.h"

int64_t readFigures::bytesPerSecond() const {
  if (nanoseconds <= 0) return 0;
  return static_cast<int64_t>(static_cast<long double>(bytes) * 1e9L / static_cast<long double>(nanoseconds));
}

std::string readFigures::secondsText() const {
  int64_t millis = nanoseconds / 1000000;
  return formatString("%lld.%03lld", static_cast<long long>(millis / 1000), static_cast<long long>(millis % 1000));
}

progressFunc readTally::counting(progressFunc inner) {
  return [this, inner = std::move(inner)](int64_t n) {
    bytes_.fetch_add(n, std::memory_order_relaxed);
    if (inner) inner(n);
  };
}

readFigures readTally::figures() const {
  auto elapsed = std::chrono::steady_clock::now() - start_;
  return {bytes_.load(), std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count()};
}
