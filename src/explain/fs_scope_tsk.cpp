#include "explain/fs_scope_tsk.h"

#include <algorithm>

#include "explain/lba_spans.h"

namespace {

constexpr int64_t kLbaSize = 512;

}  // namespace

fsScope::fsScope(TSK_FS_INFO* fs, std::string partition, std::vector<sectorRange> pieces)
    : fs_(fs),
      partition_(std::move(partition)),
      fstype_(tsk_fs_type_toname(fs->ftype)),
      pieces_(std::move(pieces)) {}

sectorRange fsScope::blocks(TSK_DADDR_T addr, TSK_DADDR_T count) const {
  int64_t size = fs_->block_size;
  return bytes(static_cast<int64_t>(addr) * size, static_cast<int64_t>(count) * size);
}

sectorRange fsScope::bytes(int64_t offset, int64_t length) const {
  int64_t start = fs_->offset + offset;
  // Both ends widen to whole sectors: 32 bytes at image offset 1040 give sector 2 alone.
  return {start / kLbaSize, (start + length - 1) / kLbaSize};
}

bool fsScope::hits(sectorRange span) const {
  bool hit = false;
  forEachOverlap(pieces_, span, [&hit](sectorRange) { hit = true; });
  return hit;
}

void fsScope::name(sectorRange span, const char* kind, const std::string& path, const std::string& inode) {
  forEachOverlap(pieces_, span, [&](sectorRange part) {
    lines_.push_back({part.startLba, part.endLba, partition_, fstype_, kind, path, inode});
    covered_.push_back(part);
  });
}

void fsScope::nameLeftover(sectorRange span, const char* kind, const std::string& name) {
  forEachOverlap(pieces_, span, [&](sectorRange part) {
    lines_.push_back({part.startLba, part.endLba, partition_, fstype_, kind, name, ""});
  });
}

// Parts are recorded in the order files are named and may overlap, so they are merged into the
// form uncoveredParts needs.
std::vector<sectorRange> fsScope::covered() const { return mergeSpans(covered_); }
