#include <windows.h>

#include <algorithm>
#include <bitset>
#include <thread>

#include "base/cores.h"

namespace platform {

namespace {

// The SDK's JOB_OBJECT_CPU_RATE_CONTROL_MIN_MAX_RATE, which mingw's
// headers lack; its rates are the two halves of CpuRate (MinRate low,
// MaxRate high).
constexpr DWORD kMinMaxRate = 0x10;

int affinityCores() {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
    return static_cast<int>(std::bitset<sizeof(DWORD_PTR) * 8>(process).count());
  }
  return static_cast<int>(std::thread::hardware_concurrency());
}

// The hard cap of the job this process runs in, if any (none where it
// runs in no job, or the system does not tell).
std::optional<int> jobCores() {
  JOBOBJECT_CPU_RATE_CONTROL_INFORMATION info{};
  if (!QueryInformationJobObject(nullptr, JobObjectCpuRateControlInformation, &info, sizeof info, nullptr)) {
    return std::nullopt;
  }
  jobCpuRate control;
  control.enabled = (info.ControlFlags & JOB_OBJECT_CPU_RATE_CONTROL_ENABLE) != 0;
  control.hardCap = (info.ControlFlags & JOB_OBJECT_CPU_RATE_CONTROL_HARD_CAP) != 0;
  control.minMax = (info.ControlFlags & kMinMaxRate) != 0;
  control.rate = info.CpuRate;
  control.maxRate = HIWORD(info.CpuRate);
  return jobRateCores(control, static_cast<int>(GetActiveProcessorCount(ALL_PROCESSOR_GROUPS)));
}

}  // namespace

int usableCores() {
  int cores = std::max(1, affinityCores());
  if (std::optional<int> capped = jobCores()) cores = std::min(cores, *capped);  // a cap is at least 1
  return cores;
}

}  // namespace platform
