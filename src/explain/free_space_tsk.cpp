#include "explain/free_space_tsk.h"

#include <algorithm>

#include "explain/fs_layout_tsk.h"
#include "explain/image_tsk.h"
#include "explain/lba_spans.h"

namespace {

// Consecutive blocks of one state, joined while the walk goes.
struct blockRuns {
  const fsScope& scope;
  std::vector<std::pair<sectorRange, const char*>> runs;
};

TSK_WALK_RET_ENUM visitBlock(const TSK_FS_BLOCK* block, void* ptr) {
  auto* state = static_cast<blockRuns*>(ptr);
  // Blocks in use by files come out as structure here as well; uncoveredParts takes them away
  // later.
  const char* kind = (block->flags & TSK_FS_BLOCK_FLAG_UNALLOC) ? explainKind::unallocated : explainKind::structure;
  sectorRange span = state->scope.blocks(block->addr, 1);
  auto& runs = state->runs;
  // Comparing pointers is enough, as both kinds come from the two constants above.
  if (!runs.empty() && runs.back().second == kind && runs.back().first.endLba + 1 == span.startLba) {
    runs.back().first.endLba = span.endLba;
  } else {
    runs.push_back({span, kind});
  }
  return TSK_WALK_CONT;
}

// The blocks of the file system that hold sectors of span, if any.
bool blocksOf(const fsScope& scope, sectorRange span, TSK_DADDR_T* first, TSK_DADDR_T* last) {
  TSK_FS_INFO* fs = scope.fs();
  // With the file system at sector 2048 and 4096-byte blocks, sectors 2050 to 2057 are its bytes
  // 1024 to 5119, hence blocks 0 and 1.
  int64_t start = span.startLba * 512 - fs->offset;
  int64_t end = (span.endLba + 1) * 512 - fs->offset - 1;
  // Tested before the cast, since a negative end would turn into a huge unsigned block number.
  if (end < 0) return false;
  *first = static_cast<TSK_DADDR_T>(std::max<int64_t>(start, 0)) / fs->block_size;
  *last = std::min<TSK_DADDR_T>(static_cast<TSK_DADDR_T>(end) / fs->block_size, fs->last_block);
  return *first <= *last;
}

Error walkPiece(fsScope& scope, sectorRange piece, blockRuns* state) {
  TSK_DADDR_T first = 0;
  TSK_DADDR_T last = 0;
  if (!blocksOf(scope, piece, &first, &last)) return std::nullopt;
  // AONLY asks for addresses and flags alone, so the walk reads no block content.
  auto flags = static_cast<TSK_FS_BLOCK_WALK_FLAG_ENUM>(
      TSK_FS_BLOCK_WALK_FLAG_ALLOC | TSK_FS_BLOCK_WALK_FLAG_UNALLOC | TSK_FS_BLOCK_WALK_FLAG_META |
      TSK_FS_BLOCK_WALK_FLAG_CONT | TSK_FS_BLOCK_WALK_FLAG_AONLY);
  if (tsk_fs_block_walk(scope.fs(), first, last, flags, visitBlock, state) != 0) return takeTskError();
  return std::nullopt;
}

// The areas of the file system's layout that hold a changed part, asked of
// the library once, when a structure is first met (a file system of 1 TiB
// lays out some 57,000).
struct layoutNames {
  TSK_FS_INFO* fs;
  bool asked = false;
  std::vector<std::pair<sectorRange, std::string>> spans;

  const std::vector<std::pair<sectorRange, std::string>>& of(const fsScope& scope) {
    if (asked) return spans;
    asked = true;
    for (const layoutArea& a : layoutAreas(fs)) {
      sectorRange span = scope.blocks(a.first, a.last - a.first + 1);
      if (scope.hits(span)) spans.push_back({span, a.name});
    }
    return spans;
  }
};

// A structure's parts that lie in an area of the layout by its name, the
// rest unnamed.
void nameStructure(fsScope& scope, sectorRange part, layoutNames& layout) {
  std::vector<sectorRange> named;
  for (const auto& area : layout.of(scope)) {
    const std::string& name = area.second;  // clang's lambdas take no structured binding
    forEachOverlap({area.first}, part, [&](sectorRange inside) {
      scope.nameLeftover(inside, explainKind::structure, name);
      named.push_back(inside);
    });
  }
  for (const sectorRange& rest : uncoveredParts(part, mergeSpans(named))) {
    scope.nameLeftover(rest, explainKind::structure);
  }
}

void nameRuns(fsScope& scope, const std::vector<sectorRange>& covered, layoutNames& layout, blockRuns* state) {
  for (const auto& [span, kind] : state->runs) {
    for (const sectorRange& part : uncoveredParts(span, covered)) {
      if (kind == explainKind::structure) {
        nameStructure(scope, part, layout);
      } else {
        scope.nameLeftover(part, kind);
      }
    }
  }
  state->runs.clear();
}

}  // namespace

Error nameRest(fsScope& scope, sectorRange partition) {
  std::vector<sectorRange> covered = scope.covered();
  blockRuns state{scope, {}};
  layoutNames layout{scope.fs(), false, {}};
  // One piece at a time: the runs of a piece are all that is held.
  for (const sectorRange& piece : scope.pieces()) {
    if (Error err = walkPiece(scope, piece, &state)) return err;
    nameRuns(scope, covered, layout, &state);
  }
  sectorRange fsSpan = scope.blocks(0, scope.fs()->last_block + 1);
  if (fsSpan.endLba < partition.endLba) {
    state.runs.push_back({{fsSpan.endLba + 1, partition.endLba}, explainKind::unallocated});
    nameRuns(scope, covered, layout, &state);
  }
  return std::nullopt;
}
