// The failing disks' list of bad sectors, shared by the LD_PRELOAD shim and
// the FUSE file system: 512-byte sectors "S", "S-T" or "S-T:K" joined by
// commas, sticky, or failing the first K reads that reach each of them
// ("0:0": none).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

namespace failingDisk {

constexpr int64_t kSector = 512;
constexpr int kSticky = -1;

// sector -> failures left, kSticky for ever.
using badSectors = std::map<int64_t, int>;

inline badSectors parseSectors(const std::string& list) {
  badSectors bad;
  size_t at = 0;
  while (at < list.size()) {
    size_t end = list.find(',', at);
    std::string item = list.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? list.size() : end + 1;
    char* rest = nullptr;
    int64_t first = std::strtoll(item.c_str(), &rest, 10);
    int64_t last = *rest == '-' ? std::strtoll(rest + 1, &rest, 10) : first;
    int failures = *rest == ':' ? std::atoi(rest + 1) : kSticky;
    for (int64_t s = first; s <= last && failures != 0; s++) bad[s] = failures;
  }
  return bad;
}

}  // namespace failingDisk
