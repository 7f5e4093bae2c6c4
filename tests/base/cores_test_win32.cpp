#include <windows.h>

#include <gtest/gtest.h>

#include "base/cores.h"

namespace {

// A job object's hard cap on the CPU rate (a container's --cpus, a
// scheduler's job) counts as fewer cores; lifting the cap gives them back.
TEST(Cores, FollowAJobsHardCap) {
  int before = platform::usableCores();
  if (before < 2) GTEST_SKIP() << "this process may use one core only";
  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  ASSERT_NE(job, nullptr);
  JOBOBJECT_CPU_RATE_CONTROL_INFORMATION cap{};
  cap.ControlFlags = JOB_OBJECT_CPU_RATE_CONTROL_ENABLE | JOB_OBJECT_CPU_RATE_CONTROL_HARD_CAP;
  // One processor's share of them all.
  cap.CpuRate = 10000 / GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
  if (!SetInformationJobObject(job, JobObjectCpuRateControlInformation, &cap, sizeof cap) ||
      !AssignProcessToJobObject(job, GetCurrentProcess())) {
    CloseHandle(job);
    GTEST_SKIP() << "this system caps no job's CPU rate here (error " << GetLastError() << ")";
  }
  int capped = platform::usableCores();
  JOBOBJECT_CPU_RATE_CONTROL_INFORMATION none{};
  EXPECT_TRUE(SetInformationJobObject(job, JobObjectCpuRateControlInformation, &none, sizeof none));
  EXPECT_EQ(capped, 1);
  EXPECT_EQ(platform::usableCores(), before);
  CloseHandle(job);
}

}  // namespace
