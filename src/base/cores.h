// How many processor cores this process may run on: not the machine's
// count, but what its affinity mask allows (taskset, start /affinity) and,
// on Linux, what a control group's CPU quota grants (a container's --cpus).
// One implementation per platform (cores_posix.cpp, cores_win32.cpp).
#pragma once

#include <optional>
#include <string>

namespace platform {

// At least 1.
int usableCores();

}  // namespace platform

// The cores a CPU quota grants, from a control group's files: version 2's
// cpu.max ("QUOTA PERIOD" or "max PERIOD") of the process's group and of
// every group above it, or version 1's cpu.cfs_quota_us and
// cpu.cfs_period_us; rounded up, nullopt where no quota is set. root is
// the cgroup mount (/sys/fs/cgroup), selfCgroup the text of
// /proc/self/cgroup. The smallest quota on the way up holds.
std::optional<int> cgroupCoreQuota(const std::string& root, const std::string& selfCgroup);
