#include <algorithm>

#include "base/cores.h"

std::optional<int> jobRateCores(const jobCpuRate& control, int processors) {
  if (!control.enabled || processors < 1) return std::nullopt;
  unsigned cap = 0;
  if (control.hardCap) cap = control.rate;
  if (control.minMax) cap = control.maxRate;
  // 10,000 is all of them; 0 or more is no cap.
  if (cap == 0 || cap >= 10000) return std::nullopt;
  long long cores = (static_cast<long long>(cap) * processors + 9999) / 10000;
  return static_cast<int>(std::clamp<long long>(cores, 1, processors));
}
