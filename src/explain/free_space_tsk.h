// What no file named in the changed parts of a file system: the library's
// allocation state of each block says free space or the file system's own
// structures (superblocks, bitmaps, FATs, inode tables), named where the
// library lays them out (explain/fs_layout_tsk.h); sectors of the
// partition past the file system's last block are free space too.
#pragma once

#include "base/error.h"
#include "explain/fs_scope_tsk.h"

Error nameRest(fsScope& scope, sectorRange partition);
