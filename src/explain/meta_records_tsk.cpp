#include "explain/meta_records_tsk.h"

#include <tsk/fs/tsk_ext2fs.h>
#include <tsk/fs/tsk_ntfs.h>

#include <algorithm>

namespace {

// The library numbers FAT and exFAT files by the slot of their directory
// entry, counted from the data area on; the first three numbers are its own.
constexpr TSK_INUM_T kFirstEntryInode = 3;
constexpr int64_t kDirectoryEntrySize = 32;

// The end of the FATs, from the library's virtual files $FAT1 and $FAT2.
int64_t fatEnd(TSK_FS_INFO* fs) {
  int64_t end = -1;
  for (const char* name : {"/$FAT1", "/$FAT2"}) {
    TSK_FS_FILE* file = tsk_fs_file_open(fs, nullptr, name);
    if (!file) continue;
    const TSK_FS_ATTR* attr = tsk_fs_file_attr_get(file);
    for (const TSK_FS_ATTR_RUN* run = attr ? attr->nrd.run : nullptr; run; run = run->next) {
      end = std::max(end, static_cast<int64_t>(run->addr + run->len));
    }
    tsk_fs_file_close(file);
  }
  tsk_error_reset();
  return end;
}

// A 32-bit field of the library's copy of an ext superblock or group
// descriptor, in the file system's byte order (its own reader is internal).
uint32_t fieldU32(const TSK_FS_INFO* fs, const uint8_t (&field)[4]) {
  if (fs->endian == TSK_LIT_ENDIAN) {
    return field[0] | (field[1] << 8) | (field[2] << 16) | (static_cast<uint32_t>(field[3]) << 24);
  }
  return field[3] | (field[2] << 8) | (field[1] << 16) | (static_cast<uint32_t>(field[0]) << 24);
}

}  // namespace

recordLocator::recordLocator(const fsScope& scope) : scope_(scope) {
  if (TSK_FS_TYPE_ISFAT(scope.fs()->ftype)) entriesStart_ = fatEnd(scope.fs());
}

std::optional<sectorRange> recordLocator::find(TSK_INUM_T inum) const {
  TSK_FS_TYPE_ENUM type = scope_.fs()->ftype;
  if (TSK_FS_TYPE_ISNTFS(type)) return mftEntry(inum);
  if (TSK_FS_TYPE_ISFAT(type)) return directoryEntry(inum);
  if (TSK_FS_TYPE_ISEXT(type)) return inodeEntry(inum);
  return std::nullopt;
}

// The MFT entry: its offset in the MFT's data, through the MFT's runs.
std::optional<sectorRange> recordLocator::mftEntry(TSK_INUM_T inum) const {
  auto* ntfs = reinterpret_cast<NTFS_INFO*>(scope_.fs());
  if (!ntfs->mft_data) return std::nullopt;
  int64_t size = ntfs->mft_rsize_b;
  int64_t offset = static_cast<int64_t>(inum) * size;
  int64_t blockSize = scope_.fs()->block_size;
  for (const TSK_FS_ATTR_RUN* run = ntfs->mft_data->nrd.run; run; run = run->next) {
    int64_t runStart = static_cast<int64_t>(run->offset) * blockSize;
    int64_t runEnd = runStart + static_cast<int64_t>(run->len) * blockSize;
    if (offset < runStart || offset >= runEnd) continue;
    int64_t at = static_cast<int64_t>(run->addr) * blockSize + (offset - runStart);
    return scope_.bytes(at, std::min(size, runEnd - offset));
  }
  return std::nullopt;
}

// The directory entry (the first one of an exFAT entry set). The library's
// blocks are sectors on FAT and exFAT.
std::optional<sectorRange> recordLocator::directoryEntry(TSK_INUM_T inum) const {
  if (entriesStart_ < 0 || inum < kFirstEntryInode) return std::nullopt;
  int64_t sectorSize = scope_.fs()->block_size;
  int64_t slot = static_cast<int64_t>(inum - kFirstEntryInode);
  int64_t perSector = sectorSize / kDirectoryEntrySize;
  int64_t sector = entriesStart_ + slot / perSector;
  return scope_.bytes(sector * sectorSize + (slot % perSector) * kDirectoryEntrySize, kDirectoryEntrySize);
}

// The inode: its group's inode table, which the library loads with the
// inode and keeps as its current group descriptor.
std::optional<sectorRange> recordLocator::inodeEntry(TSK_INUM_T inum) const {
  TSK_FS_INFO* fs = scope_.fs();
  auto* ext = reinterpret_cast<EXT2FS_INFO*>(fs);
  uint32_t perGroup = fieldU32(fs, ext->fs->s_inodes_per_group);
  if (inum < 1 || perGroup == 0) return std::nullopt;
  TSK_FS_FILE* file = tsk_fs_file_open_meta(fs, nullptr, inum);
  if (!file) {
    tsk_error_reset();
    return std::nullopt;
  }
  tsk_fs_file_close(file);
  auto group = static_cast<EXT2_GRPNUM_T>((inum - 1) / perGroup);
  if (ext->grp_num != group) return std::nullopt;
  uint64_t table = 0;
  if (ext->ext4_grp_buf) {
    table = ext4_getu64(fs->endian, ext->ext4_grp_buf->bg_inode_table_hi, ext->ext4_grp_buf->bg_inode_table_lo);
  } else if (ext->grp_buf) {
    table = fieldU32(fs, ext->grp_buf->bg_inode_table);
  } else {
    return std::nullopt;
  }
  int64_t index = static_cast<int64_t>((inum - 1) % perGroup);
  return scope_.bytes(static_cast<int64_t>(table) * fs->block_size + index * ext->inode_size, ext->inode_size);
}
