// Whether a target lies on the source, from the drives under each: a
// volume on the source drive, on one of a source volume's drives, or the
// source volume itself is refused under any spelling of the names; a
// volume elsewhere, or drives the system did not tell, refuse nothing. The
// refusal is the one line both platforms give.
#include "base/target_on_source.h"

#include <gtest/gtest.h>

namespace {

const std::string kDrive0 = "\\\\.\\PhysicalDrive0";
const std::string kDrive1 = "\\\\.\\PhysicalDrive1";
const std::string kDrive2 = "\\\\.\\PhysicalDrive2";
const std::string kC = "\\\\.\\C:";
const std::string kD = "\\\\.\\D:";

struct spanCase {
  const char* title;
  driveSpan target;
  driveSpan source;
  std::vector<std::string> through;
};

TEST(TargetOnSource, AVolumeSharingADriveWithTheSourceLeadsToIt) {
  const spanCase cases[] = {
      {"a volume on the source drive", {kD, {kDrive1}}, {kDrive1, {kDrive1}}, {kD, kDrive1}},
      {"the source drive spelled otherwise", {kD, {kDrive1}}, {"\\\\?\\physicaldrive1", {"\\\\?\\physicaldrive1"}},
       {kD, kDrive1}},
      {"a spanned volume, its second extent on the source", {kD, {kDrive0, kDrive2}}, {kDrive2, {kDrive2}},
       {kD, kDrive2}},
      {"a volume on a drive of the source volume", {kD, {kDrive1}}, {kC, {kDrive0, kDrive1}}, {kD, kDrive1, kC}},
      {"the source volume itself, drives not told", {kC, {}}, {"\\\\.\\c:", {}}, {kC}},
      {"a volume on another drive", {kD, {kDrive0}}, {kDrive1, {kDrive1}}, {}},
      {"a volume on other drives than the source volume's", {kD, {kDrive0}}, {kC, {kDrive1, kDrive2}}, {}},
      {"the target volume's drives not told", {kD, {}}, {kDrive1, {kDrive1}}, {}},
      {"the source volume's drives not told", {kD, {kDrive1}}, {kC, {}}, {}},
      {"no target volume", {"", {}}, {"", {}}, {}},
  };
  for (const spanCase& c : cases) {
    SCOPED_TRACE(c.title);
    EXPECT_EQ(targetThroughSource(c.target, c.source), c.through);
  }
}

TEST(TargetOnSource, TheRefusalNamesTheFileSystemsDeviceAndTheSource) {
  EXPECT_EQ(targetOnSourceRefusal("D:\\case\\disk.dd", {kD, kDrive1}, kDrive1),
            "target D:\\case\\disk.dd is on a file system of \\\\.\\D:, which lies on the source "
            "\\\\.\\PhysicalDrive1: an acquisition never writes to the device it reads.");
  EXPECT_EQ(targetOnSourceRefusal("/mnt/case/disk.dd", {"/dev/sdb1", "/dev/sdb"}, "/dev/sdb"),
            "target /mnt/case/disk.dd is on a file system of /dev/sdb1, which lies on the source /dev/sdb: an "
            "acquisition never writes to the device it reads.");
}

}  // namespace
