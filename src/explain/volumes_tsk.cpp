#include "explain/volumes_tsk.h"

#include <algorithm>

#include "base/strings.h"

namespace {

constexpr int64_t kLbaSize = 512;

std::string partName(const char* desc, int64_t startLba, int64_t sectors) {
  return formatString("%s at sector %lld, %lld sectors", desc, static_cast<long long>(startLba),
                      static_cast<long long>(sectors));
}

volumePart partOf(const TSK_VS_PART_INFO* p, int64_t blockSize) {
  // Entries count in the volume system's own blocks, so they pass through bytes: block 256 of 4096
  // bytes is sector 2048.
  int64_t start = static_cast<int64_t>(p->start) * blockSize;
  int64_t length = static_cast<int64_t>(p->len) * blockSize;
  int64_t startLba = start / kLbaSize;
  int64_t sectors = length / kLbaSize;
  volumePart part{.sectors = {startLba, startLba + sectors - 1},
                  .name = partName(p->desc ? p->desc : "partition", startLba, sectors),
                  .kind = (p->flags & TSK_VS_PART_FLAG_ALLOC) ? partKind::fileSystem : partKind::table,
                  .offset = start};
  return part;
}

std::vector<volumePart> wholeDisk(int64_t imageSize) {
  // Rounded up so that a partial last sector still counts: 1000 bytes give sectors 0 to 1.
  int64_t sectors = (imageSize + kLbaSize - 1) / kLbaSize;
  return {{.sectors = {0, sectors - 1}, .name = "whole disk (no partition table)", .offset = 0}};
}

}  // namespace

std::vector<volumePart> volumeParts(TSK_IMG_INFO* img, int64_t imageSize) {
  std::vector<volumePart> parts = tableParts(img);
  return parts.empty() ? wholeDisk(imageSize) : parts;
}

std::vector<volumePart> tableParts(TSK_IMG_INFO* img) {
  TSK_VS_INFO* vs = tsk_vs_open(img, 0, TSK_VS_TYPE_DETECT);
  if (!vs) {
    tsk_error_reset();
    return {};
  }
  std::vector<volumePart> parts;
  for (TSK_PNUM_T i = 0; i < vs->part_count; i++) {
    const TSK_VS_PART_INFO* p = tsk_vs_part_get(vs, i);
    if (!p || p->len == 0 || (p->flags & TSK_VS_PART_FLAG_UNALLOC)) continue;
    parts.push_back(partOf(p, vs->block_size));
  }
  tsk_vs_close(vs);
  // A logical partition lies inside its extended partition's entry: the
  // partition that can hold a file system is the one that names it.
  std::stable_sort(parts.begin(), parts.end(),
                   [](const volumePart& a, const volumePart& b) { return a.kind < b.kind; });
  return parts;
}
