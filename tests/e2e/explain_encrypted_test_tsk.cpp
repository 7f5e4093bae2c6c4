// A raw LUKS volume (cryptsetup luksFormat on a file) is no container: its
// bytes are the evidence as they are, hashed with --media as without it,
// and --explain says that a changed range lies in an encrypted volume,
// where libtsk finds its signature and no file system.
#include <gtest/gtest.h>

#include "e2e/run_util.h"

namespace {

constexpr int64_t MiB = 1024 * 1024;

void sh(const runDir& dir, const std::string& command) {
  runResult r = dir.runProgram("/bin/sh", {"sh", "-c", command});
  ASSERT_EQ(r.code, 0) << command << "\n" << r.out << r.err;
}

TEST(ExplainEncrypted, ARawLuksVolumeIsHashedAsItsBytesAndExplainedAsEncrypted) {
  runDir dir;
  dir.write("luks.img", std::string(20 * MiB, '\0'));
  // A cheap key derivation: the volume's bytes matter here, not its key.
  sh(dir, "printf pw | cryptsetup luksFormat --batch-mode --type luks2 --pbkdf pbkdf2 "
          "--pbkdf-force-iterations 1000 --key-file - luks.img");
  ASSERT_NE(dir.read("luks.img").substr(0, 6), std::string(6, '\0'));
  dir.link("luks.img", "same.img");
  ASSERT_EQ(dir.run({"calc", "same.img", "md5", "-s", "2M", "-o", "plain"}).code, 0);
  for (const char* jobs : {"1", "0"}) {
    runResult r = dir.run({"calc", "luks.img", "md5", "-s", "2M", "-m", "-j", jobs, "-o", "media"});
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_EQ(dir.read("media-md5.csv"), dir.read("plain-md5.csv"));
  }
  std::string changed = dir.read("luks.img");
  changed.replace(5 * MiB, 4, "XXXX");
  dir.write("changed.img", changed);
  runResult v = dir.run({"verify", "changed.img", "media-md5.csv", "-d", "diff", "--explain"});
  EXPECT_EQ(v.code, 1) << v.out << v.err;
  EXPECT_EQ(dir.read("diff.csv"), "8192,12287\r\n");
  EXPECT_EQ(dir.read("Explained-diff.csv"),
            "startLba,endLba,partition,fstype,kind,path,inode\r\n"
            "8192,12287,whole disk (no partition table),,unreadable,encrypted (LUKS),\r\n");
}

// Bytes that merely look random (high entropy, no signature) are not
// called encrypted: libtsk's guess is not taken.
TEST(ExplainEncrypted, RandomBytesAreNotCalledEncrypted) {
  runDir dir;
  sh(dir, "head -c 4194304 /dev/urandom >random.img");
  ASSERT_EQ(dir.run({"calc", "random.img", "md5", "-s", "2M"}).code, 0);
  std::string changed = dir.read("random.img");
  changed[3 * MiB] = static_cast<char>(changed[3 * MiB] ^ 1);
  dir.write("changed.img", changed);
  runResult v = dir.run({"verify", "changed.img", "Hashes-random.img-md5.csv", "-d", "diff", "--explain"});
  EXPECT_EQ(v.code, 1) << v.out << v.err;
  EXPECT_EQ(dir.read("Explained-diff.csv"),
            "startLba,endLba,partition,fstype,kind,path,inode\r\n"
            "4096,8191,whole disk (no partition table),,unreadable,,\r\n");
}

}  // namespace
