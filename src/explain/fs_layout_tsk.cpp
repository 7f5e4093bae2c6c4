#include "explain/fs_layout_tsk.h"

#include <cstdlib>
#include <string_view>

#include "base/scratch_stream.h"

namespace {

struct areaLabel {
  std::string_view label;  // as the library writes it in a group's layout
  const char* first;       // the name in group 0
  const char* copy;        // the name in every other group
};

constexpr areaLabel kLabels[] = {
    {"Super Block", "superblock", "superblock copy"},
    {"Group Descriptor Table", "group descriptors", "group descriptors copy"},
    {"Group Descriptor Growth Blocks", "reserved group descriptors", "reserved group descriptors"},
    {"Data bitmap", "block bitmap", "block bitmap"},
    {"Inode bitmap", "inode bitmap", "inode bitmap"},
    {"Inode Table", "inode table", "inode table"},
};
// Not taken: "Data Blocks", and the "Uninit ..." spans the library gives
// for the groups of a flexible group that it guesses past the last group.

std::string_view trimmed(std::string_view s) {
  size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string_view::npos) return {};
  size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

// "FIRST - LAST".
bool blockSpan(std::string_view text, TSK_DADDR_T* first, TSK_DADDR_T* last) {
  std::string s(trimmed(text));
  char* end = nullptr;
  unsigned long long a = std::strtoull(s.c_str(), &end, 10);
  if (end == s.c_str() || std::string_view(end).substr(0, 3) != " - ") return false;
  char* end2 = nullptr;
  unsigned long long b = std::strtoull(end + 3, &end2, 10);
  if (end2 == end + 3 || *end2 != '\0' || b < a) return false;
  *first = a;
  *last = b;
  return true;
}

// The blocks before the first group: those of a 1 KiB-block file system's
// first kilobyte, which the superblock follows.
constexpr std::string_view kBeforeGroups = "Reserved Blocks Before Block Groups";

}  // namespace

std::vector<layoutArea> layoutAreasIn(const std::string& fsstatText) {
  std::vector<layoutArea> areas;
  bool inGroups = false;
  bool firstGroup = false;
  std::string_view text(fsstatText);
  while (!text.empty()) {
    size_t eol = text.find('\n');
    std::string_view line = text.substr(0, eol);
    text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
    std::string_view t = trimmed(line);
    if (t.starts_with("Group: ")) {
      inGroups = true;
      firstGroup = t == "Group: 0:";
      continue;
    }
    size_t colon = t.find(": ");
    if (colon == std::string_view::npos) continue;
    std::string_view label = t.substr(0, colon);
    if (!inGroups && label == kBeforeGroups) {
      unsigned long long n = std::strtoull(std::string(t.substr(colon + 2)).c_str(), nullptr, 10);
      if (n > 0) areas.push_back({0, n - 1, "boot block"});
      continue;
    }
    if (!inGroups) continue;
    for (const areaLabel& l : kLabels) {
      TSK_DADDR_T first = 0;
      TSK_DADDR_T last = 0;
      if (label != l.label || !blockSpan(t.substr(colon + 2), &first, &last)) continue;
      areas.push_back({first, last, firstGroup ? l.first : l.copy});
    }
  }
  return areas;
}

std::vector<layoutArea> layoutAreas(TSK_FS_INFO* fs) {
  if (!TSK_FS_TYPE_ISEXT(fs->ftype) || !fs->fsstat) return {};
  platform::scratchStream out = platform::openScratchStream();
  if (!out) return {};
  uint8_t failed = fs->fsstat(fs, out.get());
  tsk_error_reset();
  if (failed) return {};
  return layoutAreasIn(platform::scratchText(out.get()));
}
