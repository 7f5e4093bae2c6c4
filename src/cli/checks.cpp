// Checks of hash names, segment size, output locations and the two input
// files.
#include "cli/checks.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "base/fatal.h"
#include "base/file_system.h"
#include "base/path_names.h"
#include "base/strings.h"
#include "cli/paths.h"
#include "run/command_args.h"
#include "engine/hash_registry.h"
#include "engine/segment.h"
#include "results/hash_line.h"
#include "results/peer_hashes.h"

namespace {

constexpr int64_t kSmallestSegmentSize = 2097152;  // 2 MiB
constexpr size_t kStructureProbeBytes = 1024;

}  // namespace

void checkHashNames(std::vector<std::string>& hashNames) {
  if (hashNames.size() > kMostHashNames) fatal("cannot calculate more than two hashes at once.");
  for (std::string& name : hashNames) {
    std::string typed = name;
    name = lowerCase(typed);
    if (!contains(knownHashNames(), name)) {
      fatal("hashtype value must be one of " + joinStrings(knownHashNames(), ", ") + ", but got '" + typed + "' ");
    }
  }
}

bool contains(const std::vector<std::string>& values, const std::string& value) {
  for (const std::string& v : values) {
    if (v == value) return true;
  }
  return false;
}

// In the order given: the files are listed and written in the user's order.
std::vector<std::string> distinct(const std::vector<std::string>& names) {
  std::vector<std::string> kept;
  for (const std::string& name : names) {
    if (!contains(kept, name)) kept.push_back(name);
  }
  return kept;
}

void checkSegmentSize(int64_t segmentSize) {
  if (segmentSize < kSmallestSegmentSize) fatal("segment size is less then 2M");
  if (segmentSize % kSectorSize != 0) fatal("segment size is not a multiple of 512.");
}

// Only existence is asked for; creating the output files tells the rest.
void checkDirPathExistence(const std::string& path) {
  checkErr(platform::statPath(dirName(path)).err);
}

void checkFileCreation(const std::string& path) { checkErr(platform::probeWritable(path)); }

// Such a name opens the device in every folder: what is written vanishes.
void checkNotDevice(const std::string& path) {
  std::string device = platform::reservedDeviceName(baseName(path));
  if (device.empty()) return;
  fatalf("output file %s is the device %s on Windows, not a file; choose another name.", path.c_str(),
         device.c_str());
}

void checkOutputFile(const std::string& path) {
  checkNotDevice(path);
  checkFileCreation(path);
}

void fileIsNonEmptyFile(inputFile& f, const std::string& argName, const std::string& dirErrorStr,
                        const std::string& emptyErrorStr) {
  statResult st = f.Stat();
  checkErr(st.err);
  if (st.status.isDir) fatal(argName + " is a directory, " + dirErrorStr);
  if (st.status.size <= 0) fatal(argName + " is empty, " + emptyErrorStr);
}

// Even a short valid hash file shows the commas of a whole line early on.
// Only the byte count of the one read matters.
void fileHasRightStructure(inputFile& f, const std::string& errorStr) {
  std::array<uint8_t, kStructureProbeBytes> head{};
  readResult r = f.Read(head);
  checkErr(r.err);
  size_t commas = 0;
  for (int64_t i = 0; i < r.n && i < static_cast<int64_t>(head.size()); ++i) {
    if (head[i] == ',') ++commas;
  }
  // Another tool's piecewise digests are told by their content, commas or not.
  std::string_view text(reinterpret_cast<const char*>(head.data()), static_cast<size_t>(std::max<int64_t>(r.n, 0)));
  if (commas < kHashLineCommas && recognisePeerFormat(text) == peerFormat::none) fatal(errorStr);
  checkErr(f.Seek(0, seekFrom::start).err);
}
