// What a block device's identity takes from sysfs, read from a tree made
// here in the kernel's shape: an NVMe and a SATA disk by their WWN, serial
// number and model, a partition by its place on its disk, device-mapper by
// its UUID, a loop device by its backing file (or "gone" once the file is
// deleted), a device that says nothing; and a model with a comma or a line
// end in it stays one field.
#include "base/sysfs_identity.h"

#include <gtest/gtest.h>

#include "testing/scratch_dir.h"

namespace {

class FakeSysfsIdentity : public ::testing::Test {
 protected:
  void SetUp() override {
    tree_.write("devices/pci/nvme0n1/wwid", "eui.0025388b91b2a3c4\n");
    tree_.write("devices/pci/nvme0n1/device/serial", "S4EWNX0N123456      \n");
    tree_.write("devices/pci/nvme0n1/device/model", "Samsung SSD 970 EVO Plus 1TB            \n");
    tree_.write("devices/pci/sda/device/wwid", "naa.5000c500a1b2c3d4\n");
    tree_.write("devices/pci/sda/device/model", "ST1000DM003-1ER1\n");
    tree_.write("devices/pci/sda/sda2/partition", "2\n");
    tree_.write("devices/pci/sda/sda2/start", "1050624\n");
    tree_.write("devices/usb/sdb/device/model", "Bridge, Inc\x01\n");
    tree_.write("devices/virtual/dm-0/dm/uuid", "LVM-Jk2pQ9\n");
    tree_.write("devices/virtual/loop0/loop/backing_file", "/images/evidence.dd\n");
    tree_.write("devices/virtual/loop0/loop/offset", "1048576\n");
    tree_.write("devices/virtual/loop0/loop/sizelimit", "0\n");
    tree_.write("devices/virtual/loop1/loop/backing_file", "/images/old.dd (deleted)\n");
    tree_.write("devices/virtual/loop1/loop/offset", "0\n");
    tree_.write("devices/virtual/loop1/loop/sizelimit", "0\n");
    tree_.makeDir("devices/pci/vda");
    tree_.makeDir("dev/block");
    for (const auto& [number, dir] : std::vector<std::pair<std::string, std::string>>{
             {"259:0", "devices/pci/nvme0n1"}, {"8:0", "devices/pci/sda"}, {"8:2", "devices/pci/sda/sda2"},
             {"8:16", "devices/usb/sdb"}, {"253:0", "devices/virtual/dm-0"}, {"7:0", "devices/virtual/loop0"},
             {"7:1", "devices/virtual/loop1"}, {"252:0", "devices/pci/vda"}}) {
      tree_.symlink("../../" + dir, "dev/block/" + number);
    }
  }

  std::string factsOf(deviceNumber device) const {
    return sysfsDeviceFacts(tree_.path(), device, [](const std::string& path) { return "file of " + path; });
  }

  scratchDir tree_;
};

TEST_F(FakeSysfsIdentity, EachKindOfDeviceGivesWhatSysfsSaysOfIt) {
  const std::pair<deviceNumber, std::string> cases[] = {
      {{259, 0}, ",eui.0025388b91b2a3c4,S4EWNX0N123456,Samsung SSD 970 EVO Plus 1TB,"},
      {{8, 0}, ",naa.5000c500a1b2c3d4,,ST1000DM003-1ER1,"},
      {{8, 2}, ",naa.5000c500a1b2c3d4,,ST1000DM003-1ER1,,partition,2,1050624"},
      {{8, 16}, ",,,Bridge? Inc?,"},
      {{253, 0}, ",,,,LVM-Jk2pQ9"},
      {{7, 0}, ",,,,,loop,1048576,0,file of /images/evidence.dd"},
      {{7, 1}, ",,,,,loop,0,0,gone"},
      {{252, 0}, ",,,,"},
      {{1, 99}, ",,,,"},  // not in the tree
  };
  for (const auto& [device, facts] : cases) {
    SCOPED_TRACE(std::to_string(device.major) + ":" + std::to_string(device.minor));
    EXPECT_EQ(factsOf(device), facts);
  }
}

}  // namespace
