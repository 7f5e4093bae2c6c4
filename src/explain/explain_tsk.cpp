// Explanations through The Sleuth Kit's library: the volume layer splits
// the ranges by partition, then each file system that holds a part is
// opened once and walked once.
#include <algorithm>
#include <map>
#include <tuple>

#include "explain/explanation.h"
#include "explain/file_walk_tsk.h"
#include "explain/free_space_tsk.h"
#include "explain/image_tsk.h"
#include "explain/lba_spans.h"
#include "explain/volumes_tsk.h"

namespace {

explanation lineOf(sectorRange part, const std::string& partition, const char* kind) {
  return {part.startLba, part.endLba, partition, "", kind, "", ""};
}

// The parts of ranges in a partition; the rest is left in *rest.
std::vector<sectorRange> takeParts(std::vector<sectorRange>* rest, sectorRange partition) {
  std::vector<sectorRange> inside;
  std::vector<sectorRange> outside;
  for (const sectorRange& r : *rest) {
    forEachOverlap({partition}, r, [&inside](sectorRange part) { inside.push_back(part); });
    for (const sectorRange& part : uncoveredParts(r, {partition})) outside.push_back(part);
  }
  *rest = std::move(outside);
  return inside;
}

void unreadable(const std::vector<sectorRange>& pieces, const std::string& partition,
                std::vector<explanation>* out) {
  for (const sectorRange& piece : pieces) out->push_back(lineOf(piece, partition, explainKind::unreadable));
}

std::vector<explanation> explainFileSystem(TSK_FS_INFO* fs, const volumePart& part,
                                           const std::vector<sectorRange>& pieces) {
  fsScope scope(fs, part.name, pieces);
  Error err = nameFiles(scope);
  if (!err) err = nameRest(scope, part.sectors);
  if (!err) return scope.takeLines();
  std::vector<explanation> lines;
  unreadable(pieces, part.name, &lines);
  for (explanation& e : lines) e.fstype = tsk_fs_type_toname(fs->ftype);
  return lines;
}

// What libtsk says when it finds no file system but the signature of an
// encrypted volume (a LUKS header): "encrypted (LUKS)"; empty otherwise.
// Its guess from the bytes' entropy alone is not taken.
std::string encryptionFound() {
  if (tsk_error_get_errno() != TSK_ERR_FS_ENCRYPTED) return {};
  const char* what = tsk_error_get_errstr();
  return std::string("encrypted (") + (what && *what ? what : "unknown scheme") + ")";
}

void explainPartition(TSK_IMG_INFO* img, const volumePart& part, const std::vector<sectorRange>& pieces,
                      std::vector<explanation>* out) {
  if (part.kind == partKind::table) {
    for (const sectorRange& piece : pieces) out->push_back(lineOf(piece, part.name, explainKind::partitionTable));
    return;
  }
  TSK_FS_INFO* fs = tsk_fs_open_img(img, part.offset, TSK_FS_TYPE_DETECT);
  if (!fs) {
    std::string encrypted = encryptionFound();
    tsk_error_reset();
    size_t first = out->size();
    unreadable(pieces, part.name, out);
    for (size_t i = first; i < out->size(); i++) (*out)[i].path = encrypted;
    return;
  }
  std::vector<explanation> lines = explainFileSystem(fs, part, pieces);
  tsk_fs_close(fs);
  out->insert(out->end(), lines.begin(), lines.end());
}

bool before(const explanation& a, const explanation& b) {
  return std::tie(a.startLba, a.endLba, a.kind, a.path) < std::tie(b.startLba, b.endLba, b.kind, b.path);
}

// Sorted, with the parts of one thing that follow each other as one line
// (a file in runs that the file system put side by side).
std::vector<explanation> joined(std::vector<explanation> lines) {
  std::sort(lines.begin(), lines.end(), before);
  std::map<std::tuple<std::string, std::string, std::string, std::string>, size_t> last;
  std::vector<explanation> out;
  for (explanation& e : lines) {
    auto key = std::make_tuple(e.partition, e.kind, e.path, e.inode);
    auto it = last.find(key);
    if (it != last.end() && out[it->second].endLba + 1 >= e.startLba) {
      out[it->second].endLba = std::max(out[it->second].endLba, e.endLba);
      continue;
    }
    last[key] = out.size();
    out.push_back(std::move(e));
  }
  return out;
}

}  // namespace

bool explainAvailable() { return true; }

Error explainRanges(inputFile& image, int64_t imageSize, const std::vector<sectorRange>& ranges,
                    std::vector<explanation>* out) {
  tskImage img(image, imageSize);
  std::vector<sectorRange> rest = ranges;
  std::vector<explanation> lines;
  for (const volumePart& part : volumeParts(img.info(), imageSize)) {
    std::vector<sectorRange> pieces = takeParts(&rest, part.sectors);
    if (!pieces.empty()) explainPartition(img.info(), part, pieces, &lines);
  }
  for (const sectorRange& r : rest) lines.push_back(lineOf(r, "", explainKind::unpartitioned));
  std::vector<explanation> sorted = joined(std::move(lines));
  out->insert(out->end(), sorted.begin(), sorted.end());
  return std::nullopt;
}

std::vector<partitionBound> imagePartitions(inputFile& image, int64_t imageSize) {
  tskImage img(image, imageSize);
  std::vector<partitionBound> bounds;
  for (const volumePart& part : tableParts(img.info())) {
    if (part.kind != partKind::fileSystem) continue;
    bounds.push_back({part.sectors.startLba, part.sectors.endLba, part.name});
  }
  std::stable_sort(bounds.begin(), bounds.end(),
                   [](const partitionBound& a, const partitionBound& b) { return a.startLba < b.startLba; });
  return bounds;
}
