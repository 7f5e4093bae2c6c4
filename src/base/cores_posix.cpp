#include <sched.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <thread>

#include "base/cores.h"

namespace platform {

namespace {

int affinityCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
  return static_cast<int>(std::thread::hardware_concurrency());
}

std::string selfCgroup() {
  std::ostringstream text;
  text << std::ifstream("/proc/self/cgroup").rdbuf();
  return text.str();
}

}  // namespace

int usableCores() {
  int cores = std::max(1, affinityCores());
  if (std::optional<int> quota = cgroupCoreQuota("/sys/fs/cgroup", selfCgroup())) cores = std::min(cores, *quota);
  return cores;
}

}  // namespace platform
