#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/cores.h"

namespace {

namespace fs = std::filesystem;

// ceil(quota / period) for a quota that is set.
std::optional<int> coresOf(long long quota, long long period) {
  if (quota <= 0 || period <= 0) return std::nullopt;
  return static_cast<int>(std::max(1LL, (quota + period - 1) / period));
}

std::optional<int> smaller(std::optional<int> a, std::optional<int> b) {
  if (!a) return b;
  if (!b) return a;
  return std::min(*a, *b);
}

// Version 2: "QUOTA PERIOD", where QUOTA is "max" for none.
std::optional<int> cpuMax(const fs::path& group) {
  std::ifstream in(group / "cpu.max");
  std::string quota;
  long long period = 0;
  if (!(in >> quota >> period) || quota == "max") return std::nullopt;
  try {
    return coresOf(std::stoll(quota), period);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<int> cfsQuota(const fs::path& group) {
  long long quota = 0;
  long long period = 0;
  std::ifstream(group / "cpu.cfs_quota_us") >> quota;
  std::ifstream(group / "cpu.cfs_period_us") >> period;
  return coresOf(quota, period);
}

// The group itself and each one above it, up to the mount.
template <typename Read>
std::optional<int> alongThePath(const fs::path& mount, const std::string& group, Read read) {
  std::optional<int> least;
  fs::path path = fs::path(group).relative_path();
  for (;;) {
    least = smaller(least, read(mount / path));
    if (path.empty()) return least;
    path = path.parent_path();
  }
}

}  // namespace

std::optional<int> cgroupCoreQuota(const std::string& root, const std::string& selfCgroup) {
  std::istringstream lines(selfCgroup);
  std::optional<int> least;
  for (std::string line; std::getline(lines, line);) {
    // "ID:CONTROLLERS:PATH"; version 2 has the ID 0 and no controllers.
    size_t first = line.find(':');
    size_t second = first == std::string::npos ? first : line.find(':', first + 1);
    if (second == std::string::npos) continue;
    std::string controllers = line.substr(first + 1, second - first - 1);
    std::string group = line.substr(second + 1);
    if (line.compare(0, first, "0") == 0 && controllers.empty()) {
      least = smaller(least, alongThePath(root, group, cpuMax));
      continue;
    }
    std::istringstream names(controllers);
    for (std::string name; std::getline(names, name, ',');) {
      if (name != "cpu") continue;
      for (const char* mount : {"cpu", "cpu,cpuacct", "cpuacct,cpu"}) {
        if (fs::exists(fs::path(root) / mount)) least = smaller(least, alongThePath(fs::path(root) / mount, group, cfsQuota));
      }
    }
  }
  return least;
}
