// --explain with --media: the disk inside an EWF image made by ewfacquire
// and inside a split raw image made by split(1) is explained as the raw
// image it holds, byte for byte, for the same changed byte.
#include <gtest/gtest.h>

#include "e2e/explain_samples_tsk.h"

namespace {

TEST(ExplainMediaSlow, TheDiskInsideAContainerIsExplainedAsTheRawImage) {
  runDir dir;
  sampleImage img(dir, "ntfs");
  ASSERT_EQ(dir.run({"calc", "-s", "2M", "ntfs", "md5"}).code, 0);
  std::string inode = std::to_string(numbersIn(img.tool("ifind", {"-n", "pic1/debian.png"})).at(0));
  int64_t cluster = firstNumberAfter(img.tool("istat", {inode}), "$DATA (128-2)");
  int64_t clusterSize = numberAfter(img.tool("fsstat", {}), "Cluster Size: ");
  img.flip(kPartitionStart * 512 + cluster * clusterSize + 9);
  ASSERT_EQ(dir.run({"verify", "-e", "-d", "raw", "ntfs", "Hashes-ntfs-md5.csv"}).code, 1);
  std::string raw = dir.read("Explained-raw.csv");
  ASSERT_NE(raw.find(",content,/pic1/debian.png," + inode + "\r\n"), std::string::npos) << raw;

  struct form {
    const char* make;
    const char* name;
  };
  for (const form& f : {form{"cp ntfs disk.raw && ewfacquire -u -q -c fast -S 20MiB -t ev disk.raw", "ev.E01"},
                        form{"split -b 7000000 -d -a 3 --numeric-suffixes=1 ntfs part.", "part.001"}}) {
    SCOPED_TRACE(f.name);
    runResult made = dir.runProgram("/bin/sh", {"sh", "-c", f.make});
    ASSERT_EQ(made.code, 0) << made.out << made.err;
    runResult r = dir.run({"verify", "-m", "-e", "-d", f.name, f.name, "Hashes-ntfs-md5.csv"});
    EXPECT_EQ(r.code, 1) << r.out << r.err;
    EXPECT_EQ(dir.read(std::string("Explained-") + f.name + ".csv"), raw);
  }
}

}  // namespace
