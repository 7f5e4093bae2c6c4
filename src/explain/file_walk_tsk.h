// The files and directories of a file system whose content, slack or
// record lies in the changed ranges, found by one walk of its directory
// tree (allocated names only): the library keeps no map from a block to its
// file, and a walk keeps no table of blocks either.
#pragma once

#include "explain/fs_scope_tsk.h"

// Names what the files hit: content and slack of every attribute stored
// outside the record, the record itself and the block maps (extent and
// indirect blocks) as metadata. Files the file system keeps for itself
// (NTFS's $MFT, $LogFile..., the library's $MBR and $FAT1 and the ext
// journal) are structures. A walk the library cannot finish is an error:
// what it left unnamed would pass for free space or structures.
Error nameFiles(fsScope& scope);
