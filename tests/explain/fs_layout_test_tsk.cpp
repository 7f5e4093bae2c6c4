// The areas of an ext file system's layout, read from the library's
// statistics text: each group's areas with the names of the first group or
// of a copy, the blocks before the groups, and nothing from what is not an
// area line of a group.
#include "explain/fs_layout_tsk.h"

#include <gtest/gtest.h>

namespace {

TEST(FsLayout, EachGroupsAreasByTheirNamesAndNothingElse) {
  struct layoutCase {
    const char* title;
    std::string text;
    std::vector<layoutArea> want;
  };
  const std::string group0 = "Group: 0:\n  Block Range: 1 - 8192\n  Layout:\n    Super Block: 1 - 1\n"
                             "    Group Descriptor Table: 2 - 3\n    Group Descriptor Growth Blocks: 4 - 259\n"
                             "    Data bitmap: 260 - 260\n    Inode bitmap: 276 - 276\n    Inode Table: 292 - 539\n"
                             "    Uninit Data Bitmaps: 266 - 274\n    Data Blocks: 4260 - 8192\n";
  const std::string group1 = "Group: 1:\n  Layout:\n    Super Block: 8193 - 8193\n"
                             "    Group Descriptor Table: 8194 - 8195\n    Inode Table: 540 - 787\n"
                             "    Uninit Inode Table: 131573 - 135044\n";
  const std::vector<layoutCase> cases = {
      {"the first group",
       group0,
       {{1, 1, "superblock"},
        {2, 3, "group descriptors"},
        {4, 259, "reserved group descriptors"},
        {260, 260, "block bitmap"},
        {276, 276, "inode bitmap"},
        {292, 539, "inode table"}}},
      {"another group's copies",
       group1,
       {{8193, 8193, "superblock copy"}, {8194, 8195, "group descriptors copy"}, {540, 787, "inode table"}}},
      {"the blocks before the groups",
       "Block Size: 1024\nReserved Blocks Before Block Groups: 1\nInode Table: 5 - 9\n",
       {{0, 0, "boot block"}}},
      {"none before the groups", "Reserved Blocks Before Block Groups: 0\n", {}},
      {"spans that are none",
       "Group: 3:\n    Super Block: 9 -\n    Inode Table: 7 - 5\n    Inode bitmap: x - 2\n"
       "    Data bitmap: 4 - 4 more\n    Group Descriptor Table: 6 - 6\r\n",
       {{6, 6, "group descriptors copy"}}},
      {"no groups", "File System Type: Ext4\n", {}},
  };
  for (const layoutCase& c : cases) {
    SCOPED_TRACE(c.title);
    EXPECT_EQ(layoutAreasIn(c.text), c.want);
  }
}

}  // namespace
