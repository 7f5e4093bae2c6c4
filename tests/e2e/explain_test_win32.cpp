// The Windows build explains changed ranges through the file system library
// linked into it: on a disk made here, a DOS partition table with one FAT12
// partition holding one file, a changed sector of the file names the
// partition table, the gap before the partition, the file system's areas,
// the file and the free space, as the Linux build does. The image has a
// name that is not ASCII. The forensics samples are compared with the
// Linux build's files by tests/windows/explain_check.sh.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "e2e/run_util.h"

namespace {

constexpr int64_t kSector = 512;
constexpr int64_t kPartition = 2048;  // first sector of the partition
constexpr int64_t kPartitionSectors = 4096;

void putLe(std::string& s, size_t at, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; i++) s[at + i] = static_cast<char>((value >> (8 * i)) & 0xff);
}

// 8 MiB: the partition table, then at sector 2048 a FAT12 file system of
// 4096 sectors: boot sector, two FATs of 12 sectors, one sector of root
// folder (REPORT.TXT, 1000 bytes in clusters 2 and 3), one sector a cluster.
std::string fatDisk() {
  std::string disk(8 * 1024 * 1024, 'x');
  std::string mbr(kSector, '\0');
  mbr[446 + 4] = 0x06;  // type byte
  putLe(mbr, 446 + 8, kPartition, 4);
  putLe(mbr, 446 + 12, kPartitionSectors, 4);
  mbr[510] = 0x55;
  mbr[511] = static_cast<char>(0xaa);
  disk.replace(0, kSector, mbr);

  std::string fs(kPartitionSectors * kSector, '\0');
  fs.replace(0, 11, "\xeb\x3c\x90QUARNEL ");
  putLe(fs, 11, kSector, 2);  // bytes a sector
  fs[13] = 1;                 // sectors a cluster
  putLe(fs, 14, 1, 2);        // reserved sectors
  fs[16] = 2;                 // FATs
  putLe(fs, 17, 16, 2);       // root folder entries
  putLe(fs, 19, kPartitionSectors, 2);
  fs[21] = static_cast<char>(0xf8);
  putLe(fs, 22, 12, 2);  // sectors a FAT
  putLe(fs, 24, 32, 2);  // sectors a track
  putLe(fs, 26, 64, 2);  // heads
  putLe(fs, 28, kPartition, 4);
  fs[36] = static_cast<char>(0x80);
  fs[38] = 0x29;
  fs.replace(43, 19, "NO NAME    FAT12   ");
  fs[510] = 0x55;
  fs[511] = static_cast<char>(0xaa);
  for (int64_t fat : {1, 13}) fs.replace(fat * kSector, 6, "\xf8\xff\xff\x03\xf0\xff");  // 2 -> 3 -> end
  std::string entry(32, '\0');
  entry.replace(0, 11, "REPORT  TXT");
  entry[11] = 0x20;
  putLe(entry, 26, 2, 2);
  putLe(entry, 28, 1000, 4);
  fs.replace(25 * kSector, 32, entry);
  fs.replace(26 * kSector, 1000, std::string(1000, 'r'));
  disk.replace(kPartition * kSector, fs.size(), fs);
  return disk;
}

TEST(Explain, NamesTheFileSystemAreasAndTheFileAChangeHits) {
  runDir dir;
  const std::string image = "disque-\xc3\xa9t\xc3\xa9.dd";
  dir.write(image, fatDisk());
  ASSERT_EQ(dir.run({"calc", "-s", "2M", image, "md5"}).code, 0);
  dir.patch(image, (kPartition + 27) * kSector + 7, "y");  // the file's second sector

  runResult r = dir.run({"verify", "-e", image, "Hashes-" + image + "-md5.csv"});
  EXPECT_EQ(r.code, 1) << r.out << r.err;
  const std::string explained = "Explained-Diffs-Hashes-" + image + "-md5.csv";
  EXPECT_NE(r.out.find("Changed ranges explained: 2 files, 1 unallocated, 3 file system structures, 1 partition "
                       "table, 1 outside partitions; see Explained-Diffs-Hashes-disque-"),
            std::string::npos)
      << r.out;
  const std::string partition = "\"DOS FAT16 (0x06) at sector 2048, 4096 sectors\",fat12,";
  EXPECT_EQ(dir.read(explained),
            "startLba,endLba,partition,fstype,kind,path,inode\r\n"
            "0,0,\"Primary Table (#0) at sector 0, 1 sectors\",,partition table,,\r\n"
            "1,2047,,,unpartitioned,,\r\n"
            "2048,2048," + partition + "structure,/$MBR,65139\r\n"
            "2049,2060," + partition + "structure,/$FAT1,65140\r\n"
            "2061,2072," + partition + "structure,/$FAT2,65141\r\n"
            "2073,2073," + partition + "content,/,2\r\n"
            "2073,2073," + partition + "metadata,/REPORT.TXT,3\r\n"
            "2074,2075," + partition + "content,/REPORT.TXT,3\r\n"
            "2076,4095," + partition + "unallocated,,\r\n");
}

// The help offers it, for calc and verify.
TEST(Explain, IsInTheHelp) {
  runDir dir;
  for (const char* command : {"calc", "verify"}) {
    runResult r = dir.run({command, "--help"});
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.err.find("  -e, --explain"), std::string::npos) << r.err;
  }
}

}  // namespace
