#include "explain/change_kinds.h"

#include <set>
#include <utility>

#include "base/strings.h"

namespace {

using place = std::pair<std::string, std::string>;  // partition, path or inode

std::string counted(size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::set<place> placesOf(const std::vector<explanation>& lines, const char* kind) {
  std::set<place> places;
  for (const explanation& e : lines) {
    if (e.kind == kind) places.insert({e.partition, e.path.empty() ? e.inode : e.path});
  }
  return places;
}

// The names of the structures, each once, in the order first met, and
// how many rows name none (the library names the journal, the MFT and the
// like, and lays out an ext file system's superblocks, descriptors, bitmaps
// and inode tables; not a FAT's reserved sectors, say).
std::string structureNames(const std::vector<explanation>& lines) {
  std::vector<std::string> names;
  std::set<std::string> seen;
  size_t unnamed = 0;
  for (const explanation& e : lines) {
    if (e.kind != explainKind::structure) continue;
    if (e.path.empty()) {
      unnamed++;
    } else if (seen.insert(e.path).second) {
      names.push_back(e.path);
    }
  }
  if (unnamed > 0) names.push_back(std::to_string(unnamed) + " unnamed");
  return "file system structures: " + joinStrings(names, ", ");
}

bool has(const std::vector<explanation>& lines, const char* kind) {
  for (const explanation& e : lines) {
    if (e.kind == kind) return true;
  }
  return false;
}

}  // namespace

std::string changeKindsText(const std::vector<explanation>& lines) {
  std::vector<std::string> parts;
  if (size_t n = placesOf(lines, explainKind::content).size()) parts.push_back("content of " + counted(n, "file", "files"));
  if (size_t n = placesOf(lines, explainKind::slack).size()) parts.push_back("slack of " + counted(n, "file", "files"));
  if (size_t n = placesOf(lines, explainKind::metadata).size()) {
    parts.push_back(counted(n, "metadata record", "metadata records"));
  }
  if (has(lines, explainKind::structure)) parts.push_back(structureNames(lines));
  if (has(lines, explainKind::unallocated)) parts.push_back("unallocated space");
  if (has(lines, explainKind::partitionTable)) parts.push_back("partition table");
  if (has(lines, explainKind::unpartitioned)) parts.push_back("outside partitions");
  if (has(lines, explainKind::unreadable)) parts.push_back("a file system that cannot be read");
  return joinStrings(parts, "; ");
}
