/*
 * Walks the directory tree once and turns each file's record and the runs of its attributes into
 * named lines in the fsScope. nameFiles starts with the root, which no directory names, then lets
 * the library call visitName for each directory entry, and takes the journal last if no entry led
 * to it. These routes all end in nameFile, which gets the record from the recordLocator and passes
 * the attributes on to nameAttribute and nameRun. walkState carries the scope, the locator and the
 * journal flag through the library's void pointer.
 */
#include "explain/file_walk_tsk.h"

#include <algorithm>
#include <cstring>

#include "explain/image_tsk.h"
#include "explain/meta_records_tsk.h"

namespace {

constexpr int64_t kLbaSize = 512;
// NTFS keeps its own files in the first sixteen MFT entries.
constexpr TSK_INUM_T kNtfsSystemEntries = 16;

struct walkState {
  fsScope& scope;
  recordLocator records;
  bool journalSeen = false;
};

bool isStructureFile(const fsScope& scope, const TSK_FS_FILE* file) {
  if (file->meta->type == TSK_FS_META_TYPE_VIRT) return true;
  TSK_INUM_T inum = file->meta->addr;
  if (inum == scope.fs()->journ_inum) return true;
  // The NTFS root directory is itself one of the first sixteen entries, but it belongs to the
  // visible tree, so it is left out and named like an ordinary directory.
  return TSK_FS_TYPE_ISNTFS(scope.fs()->ftype) && inum < kNtfsSystemEntries && inum != scope.fs()->root_inum;
}

bool isBlockMap(const TSK_FS_ATTR* attr) {
  return attr->type == TSK_FS_ATTR_TYPE_UNIX_INDIR || attr->type == TSK_FS_ATTR_TYPE_UNIX_EXTENT;
}

// An NTFS stream other than the unnamed one is named after a colon.
std::string streamPath(const std::string& path, const TSK_FS_ATTR* attr) {
  // A data stream "s" of "/a.txt" becomes "/a.txt:s"; a null or empty name leaves the path alone,
  // as does every other attribute type.
  if (attr->type != TSK_FS_ATTR_TYPE_NTFS_DATA || !attr->name || !attr->name[0]) return path;
  return path + ":" + attr->name;
}

// A run: the sectors up to the attribute's size are content, the rest of
// the run's blocks slack.
void nameRun(fsScope& scope, const TSK_FS_ATTR_RUN* run, const TSK_FS_ATTR* attr, const char* kind,
             const std::string& path, const std::string& inode) {
  sectorRange span = scope.blocks(run->addr, run->len);
  if (!scope.hits(span)) return;
  int64_t runStart = static_cast<int64_t>(run->offset) * scope.fs()->block_size;
  // The size is rounded up to a whole sector, since lines count in sectors. With 5000 bytes in one
  // run of two 4096-byte blocks, contentEnd is 5120, so the first 10 of the 16 sectors are content
  // and the last 6 slack.
  int64_t contentEnd = (static_cast<int64_t>(attr->size) + kLbaSize - 1) / kLbaSize * kLbaSize;
  // The clamp handles runs that the size doesn't cut: one that starts past it gives a negative
  // count, hence 0 and all slack, and one that ends before it is held to its own length.
  int64_t contentSectors = std::clamp<int64_t>((contentEnd - runStart) / kLbaSize, 0,
                                               span.endLba - span.startLba + 1);
  bool ownContent = std::strcmp(kind, explainKind::content) == 0;
  if (contentSectors > 0) scope.name({span.startLba, span.startLba + contentSectors - 1}, kind, path, inode);
  if (span.startLba + contentSectors <= span.endLba) {
    // Only file content has slack; the tail of a structure or a block map keeps its own kind.
    scope.name({span.startLba + contentSectors, span.endLba}, ownContent ? explainKind::slack : kind, path, inode);
  }
}

void nameAttribute(fsScope& scope, const TSK_FS_ATTR* attr, bool structure, const std::string& path,
                   const std::string& inode) {
  if (!(attr->flags & TSK_FS_ATTR_NONRES)) return;  // inside the record
  // Structure is tested first, so the block maps of a structure file count as structure too and
  // not as metadata.
  const char* kind = structure ? explainKind::structure
                     : isBlockMap(attr) ? explainKind::metadata
                                        : explainKind::content;
  std::string named = streamPath(path, attr);
  for (const TSK_FS_ATTR_RUN* run = attr->nrd.run; run; run = run->next) {
    // Sparse and filler runs have no blocks of their own on disk, so naming their address would
    // claim sectors that belong to something else.
    if (run->len == 0 || (run->flags & (TSK_FS_ATTR_RUN_FLAG_SPARSE | TSK_FS_ATTR_RUN_FLAG_FILLER))) continue;
    nameRun(scope, run, attr, kind, named, inode);
  }
}

void nameFile(walkState& state, TSK_FS_FILE* file, const std::string& path) {
  fsScope& scope = state.scope;
  bool structure = isStructureFile(scope, file);
  std::string inode = std::to_string(file->meta->addr);
  if (std::optional<sectorRange> record = state.records.find(file->meta->addr)) {
    scope.name(*record, structure ? explainKind::structure : explainKind::metadata, path, inode);
  }
  int count = tsk_fs_file_attr_getsize(file);
  for (int i = 0; i < count; i++) {
    if (const TSK_FS_ATTR* attr = tsk_fs_file_attr_get_idx(file, i)) nameAttribute(scope, attr, structure, path, inode);
  }
  tsk_error_reset();  // an attribute the library cannot load names nothing
}

TSK_WALK_RET_ENUM visitName(TSK_FS_FILE* file, const char* dir, void* ptr) {
  auto* state = static_cast<walkState*>(ptr);
  // Without metadata there is no inode to ask, and the "." and ".." entries would name the same
  // directories again under another path.
  if (!file->name || !file->meta || TSK_FS_ISDOT(file->name->name)) return TSK_WALK_CONT;
  if (file->meta->addr == state->scope.fs()->journ_inum) state->journalSeen = true;
  // The parts are joined without a separator, so dir has to bring its trailing slash: "docs/" and
  // "a.txt" give "/docs/a.txt".
  nameFile(*state, file, "/" + std::string(dir) + file->name->name);
  return TSK_WALK_CONT;
}

// Files that no directory names: the root itself, and the ext journal.
void nameUnlisted(walkState& state, TSK_INUM_T inum, const std::string& path) {
  TSK_FS_FILE* file = tsk_fs_file_open_meta(state.scope.fs(), nullptr, inum);
  if (!file) {
    tsk_error_reset();
    return;
  }
  if (file->meta) nameFile(state, file, path);
  // Closed only after nameFile returns, because the attributes it reads belong to the open file.
  tsk_fs_file_close(file);
}

}  // namespace

Error nameFiles(fsScope& scope) {
  TSK_FS_INFO* fs = scope.fs();
  walkState state{scope, recordLocator(scope)};
  nameUnlisted(state, fs->root_inum, "/");
  auto flags = static_cast<TSK_FS_DIR_WALK_FLAG_ENUM>(TSK_FS_DIR_WALK_FLAG_ALLOC | TSK_FS_DIR_WALK_FLAG_RECURSE |
                                                      TSK_FS_DIR_WALK_FLAG_NOORPHAN);
  if (tsk_fs_dir_walk(fs, fs->root_inum, flags, visitName, &state) != 0) return takeTskError();
  // A journal number of 0 stands for none, and the flag keeps a journal found by the walk from
  // being named twice.
  if (fs->journ_inum != 0 && !state.journalSeen) nameUnlisted(state, fs->journ_inum, "journal");
  return std::nullopt;
}
