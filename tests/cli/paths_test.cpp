#include "cli/paths.h"

#include <gtest/gtest.h>

#include "base/path_names.h"

namespace {

struct pathCase {
  std::string path;
  std::string base;
  std::string dir;
  std::string ext;
};

const pathCase kPathCases[] = {
    {"image.E01", "image.E01", ".", ".E01"},
    {"cases/2024/image.img", "image.img", "cases/2024", ".img"},
    {"/evidence/disk.dd", "disk.dd", "/evidence", ".dd"},
    {"archive.tar.gz", "archive.tar.gz", ".", ".gz"},
    {"noext", "noext", ".", ""},
    {"dir.v2/noext", "noext", "dir.v2", ""},  // a dot in a directory is no extension
    {".bashrc", ".bashrc", ".", ".bashrc"},
    {"name.", "name.", ".", "."},
    {"a//b///c.txt", "c.txt", "a/b", ".txt"},
    {"./a/./b/c", "c", "a/b", ""},
    {"a/b/../c/d", "d", "a/c", ""},
    {"../../x/y", "y", "../../x", ""},
    {"a/../../y", "y", "..", ""},
    {"a/../y", "y", ".", ""},
    {"/../y", "y", "/", ""},
    {"/y", "y", "/", ""},
    {"dir/", "dir", "dir", ""},
    {"out/", "out", "out", ""},
    {"/", "/", "/", ""},
    {"//", "/", "/", ""},
    {"", ".", ".", ""},
    {"./Hashes-x", "Hashes-x", ".", ""},
};

TEST(Paths, BaseDirectoryAndExtension) {
  for (const pathCase& c : kPathCases) {
    SCOPED_TRACE("path \"" + c.path + "\"");
    EXPECT_EQ(baseName(c.path), c.base);
    EXPECT_EQ(dirName(c.path), c.dir);
    EXPECT_EQ(extension(c.path), c.ext);
  }
}

// Where the backslash is an ordinary file name character it must not split.
TEST(Paths, BackslashFollowsThePlatform) {
  if (platform::backslashSeparates()) {
    EXPECT_EQ(baseName("C:\\cases\\img.E01"), "img.E01");
    EXPECT_EQ(extension("dir.v2\\noext"), "");
    EXPECT_EQ(dirName("C:\\cases\\.\\2024\\img.E01"), "C:/cases/2024");
    // A network share keeps its leading pair of separators.
    EXPECT_EQ(dirName("\\\\nas\\cases\\Hashes-img"), "//nas/cases");
    EXPECT_EQ(dirName("//nas/cases/Hashes-img"), "//nas/cases");
    // ".." climbs no higher than the drive or the share.
    EXPECT_EQ(dirName("Q:\\..\\res\\o"), "Q:/res");
    EXPECT_EQ(dirName("Q:..\\res\\o"), "Q:../res");
    EXPECT_EQ(dirName("\\\\nas\\cases\\..\\..\\res\\o"), "//nas/cases/res");
    // A drive-relative name gives no drive to output names; a verbatim or
    // device path is cut as typed, never cleaned.
    EXPECT_EQ(baseName("D:disk.img"), "disk.img");
    EXPECT_EQ(baseName("\\\\.\\D:"), "D");
    EXPECT_EQ(dirName("\\\\.\\D:\\out\\x"), "\\\\.\\D:\\out\\");
    EXPECT_EQ(dirName("\\\\?\\C:\\a\\..\\x"), "\\\\?\\C:\\a\\..\\");
  } else {
    EXPECT_EQ(baseName("D:disk.img"), "D:disk.img");
    EXPECT_EQ(dirName("//./D:/out/x"), "/D:/out");
    EXPECT_EQ(baseName("cases\\img.E01"), "cases\\img.E01");
    EXPECT_EQ(dirName("cases\\img.E01"), ".");
    EXPECT_EQ(extension("dir.v2\\noext"), ".v2\\noext");
  }
}

}  // namespace
