#include "explain/change_kinds.h"

#include <gtest/gtest.h>

namespace {

explanation row(const char* kind, const char* path = "", const char* inode = "", const char* partition = "p1") {
  return {0, 0, partition, "ext4", kind, path, inode};
}

// Each kind once, files and records counted by what they name, not by rows;
// a mount's structures read apart from changed files.
TEST(ChangeKinds, SaysWhichKindsOfPlaceChanged) {
  struct example {
    const char* what;
    std::vector<explanation> rows;
    const char* text;
  };
  for (const example& e : std::vector<example>{
           {"nothing", {}, ""},
           {"one file in two rows", {row("content", "/a", "12"), row("content", "/a", "12")}, "content of 1 file"},
           {"files of two partitions",
            {row("content", "/a", "12"), row("content", "/a", "12", "p2"), row("content", "/b", "13")},
            "content of 3 files"},
           {"a file, its record and its slack",
            {row("content", "/a", "12"), row("metadata", "/a", "12"), row("slack", "/a", "12")},
            "content of 1 file; slack of 1 file; 1 metadata record"},
           {"a mount",
            {row("structure"), row("unallocated"), row("structure", "journal", "8"), row("structure"),
             row("structure", "journal", "8")},
            "file system structures: journal, 2 unnamed; unallocated space"},
           {"named structures only", {row("structure", "$MFT", "0"), row("structure", "$LogFile", "2")},
            "file system structures: $MFT, $LogFile"},
           {"around the partitions", {row("partition table", "", "", ""), row("unpartitioned", "", "", "")},
            "partition table; outside partitions"},
           {"records without a path", {row("metadata", "", "40"), row("metadata", "", "41")}, "2 metadata records"},
           {"a file system the library cannot read", {row("unreadable")}, "a file system that cannot be read"},
       }) {
    EXPECT_EQ(changeKindsText(e.rows), e.text) << e.what;
  }
}

}  // namespace
