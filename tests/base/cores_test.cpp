#include "base/cores.h"

#include <gtest/gtest.h>

#include <optional>
#include <thread>

#include "testing/scratch_dir.h"

namespace {

struct quotaCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> files;  // under the cgroup root
  std::string selfCgroup;
  std::optional<int> cores;
};

TEST(Cores, CgroupQuota) {
  const std::vector<quotaCase> cases = {
      {"version 2 without a quota", {{"system.slice/a.scope/cpu.max", "max 100000\n"}}, "0::/system.slice/a.scope\n",
       std::nullopt},
      {"version 2, two and a half cores round up",
       {{"system.slice/a.scope/cpu.max", "250000 100000\n"}}, "0::/system.slice/a.scope\n", 3},
      {"version 2, the parent's smaller quota holds",
       {{"box/cpu.max", "100000 100000\n"}, {"box/job/cpu.max", "400000 100000\n"}}, "0::/box/job\n", 1},
      {"version 2 at the root of a container's namespace", {{"cpu.max", "200000 100000\n"}}, "0::/\n", 2},
      {"version 1, cpu and cpuacct mounted together",
       {{"cpu,cpuacct/docker/x/cpu.cfs_quota_us", "150000\n"}, {"cpu,cpuacct/docker/x/cpu.cfs_period_us", "100000\n"}},
       "12:cpu,cpuacct:/docker/x\n11:memory:/docker/x\n", 2},
      {"version 1 without a quota (-1)",
       {{"cpu,cpuacct/cpu.cfs_quota_us", "-1\n"}, {"cpu,cpuacct/cpu.cfs_period_us", "100000\n"}},
       "4:cpu,cpuacct:/\n", std::nullopt},
      {"no control group files at all", {}, "0::/user.slice\n", std::nullopt},
      {"an unreadable quota", {{"g/cpu.max", "lots 100000\n"}}, "0::/g\n", std::nullopt},
  };
  for (const quotaCase& c : cases) {
    SCOPED_TRACE(c.name);
    scratchDir root;
    for (const auto& [name, text] : c.files) root.write(name, text);
    EXPECT_EQ(cgroupCoreQuota(root.path(), c.selfCgroup), c.cores);
  }
}

// A Windows job's CPU rate is in hundredths of a percent of all the
// machine's processors: only a hard cap limits the cores.
TEST(Cores, JobRate) {
  struct rateCase {
    const char* name;
    jobCpuRate control;
    int processors;
    std::optional<int> cores;
  };
  const rateCase cases[] = {
      {"no rate control", {}, 16, std::nullopt},
      {"a hard cap of a quarter of 16", {true, true, false, 2500, 0}, 16, 4},
      {"a hard cap rounds up: 30% of 8 is 2.4", {true, true, false, 3000, 0}, 8, 3},
      {"the smallest cap still leaves one core", {true, true, false, 1, 0}, 64, 1},
      {"all of them is no cap", {true, true, false, 10000, 0}, 8, std::nullopt},
      {"a soft cap only shares", {true, false, false, 2500, 0}, 16, std::nullopt},
      {"a weight is no cap", {true, false, false, 5, 0}, 16, std::nullopt},
      {"the most of a minimum and maximum", {true, false, true, 0, 5000}, 6, 3},
      {"not enabled", {false, true, false, 2500, 0}, 16, std::nullopt},
  };
  for (const rateCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(jobRateCores(c.control, c.processors), c.cores);
  }
}

TEST(Cores, AtLeastOneAndNoMoreThanTheMachineHas) {
  int cores = platform::usableCores();
  EXPECT_GE(cores, 1);
  EXPECT_LE(cores, std::max(1, static_cast<int>(std::thread::hardware_concurrency())));
}

}  // namespace
