// How many processor cores this process may run on: not the machine's
// count, but what its affinity mask allows (taskset, start /affinity) and
// what a CPU quota grants: on Linux a control group's (a container's
// --cpus), on Windows a job object's hard cap (a container's --cpus, a
// job a scheduler runs the process in).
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

// A job object's CPU rate control, as Windows tells it: a rate in
// hundredths of a percent of all the machine's processors.
struct jobCpuRate {
  bool enabled = false;
  bool hardCap = false;  // rate is a hard cap
  bool minMax = false;   // maxRate is a hard cap
  unsigned rate = 0;
  unsigned maxRate = 0;
};

// The cores a hard cap grants of processors, rounded up; nullopt where
// there is none (a soft cap or a weight only shares the processors out
// when others want them).
std::optional<int> jobRateCores(const jobCpuRate& control, int processors);

