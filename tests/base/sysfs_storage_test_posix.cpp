// --jobs auto's question on Linux, answered from a sysfs tree and a mount
// table made here: disks of both kinds, their partitions, loop devices over
// files on each, device-mapper over members of different kinds, memory,
// network and FUSE file systems, and a sysfs that does not answer.
#include "base/sysfs_storage.h"

#include <gtest/gtest.h>

#include <map>

#include "testing/scratch_dir.h"

namespace {

using deviceMap = std::map<std::string, deviceNumber>;

// The shape of the kernel's tree: /sys/dev/block/MAJ:MIN links to the
// device's directory, a partition lies inside its disk's, members are
// links under slaves/.
class FakeSysfs : public ::testing::Test {
 protected:
  void SetUp() override {
    disk("devices/pci/vda", "1");
    partition("devices/pci/vda/vda1");
    disk("devices/pci/nvme0n1", "0");
    partition("devices/pci/nvme0n1/nvme0n1p1");
    disk("devices/pci/nvme1n1", "0");
    disk("devices/pci/sda", "");  // says nothing
    disk("devices/pci/ata1/host0/sdd", "1");
    disk("devices/pci/usb2/2-1/host6/sde", "1");
    disk("devices/platform/host7/session1/sdf", "1");
    loop("devices/virtual/loop0", "/images/on-disk.img");
    loop("devices/virtual/loop1", "/images/on-nvme.img (deleted)");
    loop("devices/virtual/loop2", "/images/in-memory.img");
    loop("devices/virtual/loop3", "");  // not bound to a file
    stacked("devices/virtual/dm-0", {"devices/pci/vda/vda1", "devices/pci/nvme0n1/nvme0n1p1"});
    stacked("devices/virtual/dm-1", {"devices/pci/nvme0n1/nvme0n1p1", "devices/pci/nvme1n1"});
    stacked("devices/virtual/md0", {"devices/virtual/loop2", "devices/pci/nvme1n1"});
    number("252:0", "devices/pci/vda");
    number("252:1", "devices/pci/vda/vda1");
    number("259:0", "devices/pci/nvme0n1");
    number("259:1", "devices/pci/nvme0n1/nvme0n1p1");
    number("259:2", "devices/pci/nvme1n1");
    number("8:0", "devices/pci/sda");
    number("8:48", "devices/pci/ata1/host0/sdd");
    number("8:64", "devices/pci/usb2/2-1/host6/sde");
    number("8:80", "devices/platform/host7/session1/sdf");
    for (int i = 0; i < 4; i++) number("7:" + std::to_string(i), "devices/virtual/loop" + std::to_string(i));
    number("253:0", "devices/virtual/dm-0");
    number("253:1", "devices/virtual/dm-1");
    number("9:0", "devices/virtual/md0");
  }

  void disk(const std::string& dir, const std::string& rotational) {
    tree_.makeDir(dir);
    if (!rotational.empty()) tree_.write(dir + "/queue/rotational", rotational + "\n");
  }
  // Writes no queue/rotational for the partition, so an answer for 252:1 has to come from vda, the
  // directory above vda1.
  void partition(const std::string& dir) { tree_.write(dir + "/partition", "1\n"); }
  void loop(const std::string& dir, const std::string& backing) {
    // The loop device's own flag says rotational, so loop1 and loop2 can count as seek-free only
    // if the answer comes from the backing file and not from this flag.
    disk(dir, "1");
    tree_.write(dir + "/loop/backing_file", backing.empty() ? "" : backing + "\n");
  }
  void stacked(const std::string& dir, const std::vector<std::string>& members) {
    // The opposite flag to a loop's: dm-0 claims to be non-rotational itself, yet must answer
    // rotational because vda is a member.
    disk(dir, "0");
    tree_.makeDir(dir + "/slaves");
    for (const std::string& m : members) {
      // The link is named after the last part of the member's path: devices/pci/vda/vda1 becomes
      // slaves/vda1. The target is absolute, so the link resolves whatever the depth of dir.
      tree_.symlink(tree_.absolute(m), dir + "/slaves/" + m.substr(m.rfind('/') + 1));
    }
  }
  void number(const std::string& n, const std::string& dir) {
    tree_.makeDir("dev/block");
    // Two steps up lead from dev/block back to the root of the tree, so 252:1 links to
    // ../../devices/pci/vda/vda1.
    tree_.symlink("../../" + dir, "dev/block/" + n);
  }

  sysfsView view() const {
    sysfsView v;
    v.sysfsRoot = tree_.path();
    // In a mountinfo line the third field is the device number, and the file system type and its
    // source follow the lone dash. The numbers with major 0 have no link under dev/block, so those
    // file systems must be judged by type or, for btrfs, by the source.
    v.mountinfo =
        "27 1 252:1 / / rw,relatime - ext4 /dev/vda1 rw\n"
        "28 27 259:1 / /fast rw,relatime shared:5 - xfs /dev/nvme0n1p1 rw\n"
        "29 27 0:30 / /dev/shm rw,relatime - tmpfs tmpfs rw\n"
        "30 27 0:31 / /net rw - nfs4 server:/export rw\n"
        "31 27 0:32 / /remote rw - fuse.sshfs user@host: rw\n"
        "32 27 0:33 / /ram rw - ramfs ramfs rw\n"
        "33 27 0:40 / /pool rw - btrfs /dev/nvme0n1p1 rw\n"
        "34 27 0:41 / /layers rw - overlay overlay rw\n";
    // Tells which file system holds a loop's backing file: on-disk.img gives 252:1, a partition of
    // vda. The key for on-nvme.img has no " (deleted)" suffix, so loop1 finds its file only if
    // that suffix is removed before the lookup.
    v.fileSystemOf = [](const std::string& path) -> std::optional<deviceNumber> {
      static const deviceMap files = {
          {"/images/on-disk.img", {252, 1}}, {"/images/on-nvme.img", {259, 1}}, {"/images/in-memory.img", {0, 30}}};
      auto it = files.find(path);
      return it == files.end() ? std::nullopt : std::optional(it->second);
    };
    // Resolves a mount's source to a device number. The btrfs mount carries 0:40, which leads
    // nowhere in sysfs, but its source /dev/nvme0n1p1 gives 259:1 and so nvme0n1.
    v.deviceOf = [](const std::string& path) -> std::optional<deviceNumber> {
      if (path == "/dev/nvme0n1p1") return deviceNumber{259, 1};
      return std::nullopt;
    };
    return v;
  }

  scratchDir tree_;
};

struct storageCase {
  const char* title;
  deviceNumber number;
  bool seekFree;
  // Compared whole with the answer's text, so a change of wording fails the tables as much as a
  // wrong verdict does.
  const char* why;
};

void expectAnswer(const storageAnswer& got, const storageCase& c) {
  SCOPED_TRACE(c.title);
  EXPECT_EQ(got.seekFree, c.seekFree);
  EXPECT_EQ(got.why, c.why);
}

// One failing member decides a stacked device, while a seek-free answer lists the members. For 9:0
// the path is md0, then loop2, its file in memory, 0:30 and tmpfs, and beside it nvme1n1; both are
// seek-free, so md0 is too.
TEST_F(FakeSysfs, BlockDevicesAnswerThroughTheirDiskLoopFileOrMembers) {
  const storageCase cases[] = {
      {"rotational disk", {252, 0}, false, "rotational vda"},
      {"partition of a rotational disk", {252, 1}, false, "rotational vda"},
      {"NVMe drive", {259, 0}, true, "non-rotational nvme0n1"},
      {"partition of an NVMe drive", {259, 1}, true, "non-rotational nvme0n1"},
      {"loop over a file on the rotational disk", {7, 0}, false, "loop0 over rotational vda"},
      {"loop over a deleted file on NVMe", {7, 1}, true, "loop1 over non-rotational nvme0n1"},
      {"loop over a file in memory", {7, 2}, true, "loop2 over memory file system tmpfs"},
      {"loop bound to no file", {7, 3}, false, "storage not known: loop3 has no backing file"},
      {"dm over a rotational and a non-rotational member", {253, 0}, false,
       "rotational vda (member of dm-0)"},
      {"dm over two non-rotational members", {253, 1}, true,
       "dm-1 over non-rotational nvme0n1, non-rotational nvme1n1"},
      {"md over a loop in memory and NVMe", {9, 0}, true,
       "md0 over loop2 over memory file system tmpfs, non-rotational nvme1n1"},
      {"disk that does not say", {8, 0}, false, "storage not known: sysfs does not say whether sda is rotational"},
      {"device sysfs does not know", {8, 16}, false, "storage not known: no sysfs entry for block device 8:16"},
  };
  for (const storageCase& c : cases) expectAnswer(blockDeviceStorage(view(), c.number), c);
}

// The number is now that of a file system. 252:1 goes from the ext4 line on to sysfs, while 0:30
// is settled by its type tmpfs with no block device involved.
TEST_F(FakeSysfs, FilesAnswerThroughTheirFileSystem) {
  const storageCase cases[] = {
      {"ext4 on a partition of a rotational disk", {252, 1}, false, "rotational vda"},
      {"xfs on a partition of NVMe", {259, 1}, true, "non-rotational nvme0n1"},
      {"tmpfs", {0, 30}, true, "memory file system tmpfs"},
      {"ramfs", {0, 33}, true, "memory file system ramfs"},
      {"NFS", {0, 31}, false, "network file system nfs4"},
      {"FUSE", {0, 32}, false, "FUSE file system fuse.sshfs"},
      {"btrfs, by the device its mount names", {0, 40}, true, "non-rotational nvme0n1"},
      {"overlay, on no block device", {0, 41}, false, "storage not known: file system overlay lies on no block device"},
      {"unmounted", {0, 99}, false, "storage not known: no mounted file system has device 0:99"},
  };
  for (const storageCase& c : cases) expectAnswer(fileStorage(view(), c.number), c);
}

TEST_F(FakeSysfs, NoSysfsAtAllCountsAsRotational) {
  sysfsView v = view();
  // The mount table still lists 259:1 here, so that report must name the missing sysfs entry. Once
  // the table is cleared below, the report changes to the missing mount.
  v.sysfsRoot = tree_.absolute("missing");
  expectAnswer(blockDeviceStorage(v, {259, 0}),
               {"no sysfs", {259, 0}, false, "storage not known: no sysfs entry for block device 259:0"});
  expectAnswer(fileStorage(v, {259, 1}),
               {"no sysfs", {259, 1}, false, "storage not known: no sysfs entry for block device 259:1"});
  v.mountinfo.clear();
  expectAnswer(fileStorage(v, {0, 30}),
               {"no mount table", {0, 30}, false, "storage not known: no mounted file system has device 0:30"});
}

struct beneathCase {
  const char* title;
  deviceNumber fileSystem;
  std::vector<std::string> devices;
};

// What a file system may write to: acquire refuses a target whose file
// system rests on the source.
TEST_F(FakeSysfs, AFileSystemRestsOnItsDeviceItsDiskItsMembersAndALoopsBackingFile) {
  sysfsView v = view();
  v.mountinfo += "35 27 7:0 / /loop rw - ext4 /dev/loop0 rw\n"
                 "36 27 253:0 / /dm rw - ext4 /dev/dm-0 rw\n"
                 "37 27 9:0 / /md rw - ext4 /dev/md0 rw\n";
  const beneathCase cases[] = {
      {"a partition and its disk", {252, 1}, {"vda1", "vda"}},
      {"a whole disk", {259, 2}, {"nvme1n1"}},
      {"a loop over a file on a partition", {7, 0}, {"loop0", "vda1", "vda"}},
      {"device-mapper over partitions of two disks", {253, 0}, {"dm-0", "nvme0n1p1", "nvme0n1", "vda1", "vda"}},
      {"md over a loop in memory and a disk", {9, 0}, {"md0", "loop2", "nvme1n1"}},
      {"btrfs, by the device its mount names", {0, 40}, {"nvme0n1p1", "nvme0n1"}},
      {"tmpfs, on no device", {0, 30}, {}},
      {"unmounted", {0, 99}, {}},
  };
  for (const beneathCase& c : cases) {
    SCOPED_TRACE(c.title);
    EXPECT_EQ(devicesBeneath(v, c.fileSystem), c.devices);
  }
  EXPECT_EQ(blockDeviceName(v, {252, 1}), "vda1");
  EXPECT_EQ(blockDeviceName(v, {8, 16}), "");
}

struct measureCase {
  const char* title;
  deviceNumber number;
  bool file;  // number is a file system's, not a block device's
  bool measure;
  const char* where;
};

// What a disk on its own bus says of itself is taken; the flag of a virtual
// disk, of one behind a USB bridge or an iSCSI session, of a member of a
// mapping, and whatever a FUSE or network file system or no answer stands
// for, is measured, and the answer names what is.
TEST_F(FakeSysfs, RotationalFlagsThatSayLittleAreMeasured) {
  const measureCase cases[] = {
      {"disk on a SATA bus", {8, 48}, false, false, "sdd"},
      {"virtio disk", {252, 0}, false, true, "vda"},
      {"file on a partition of a virtio disk", {252, 1}, true, true, "vda"},
      {"disk behind a USB bridge", {8, 64}, false, true, "sde"},
      {"disk of an iSCSI session", {8, 80}, false, true, "sdf"},
      {"loop over a file on a virtio disk", {7, 0}, false, true, "loop0 over vda"},
      {"device-mapper with a rotational member", {253, 0}, false, true, "dm-0"},
      {"NFS", {0, 31}, true, true, "nfs4"},
      {"FUSE", {0, 32}, true, true, "fuse.sshfs"},
      {"a disk that does not say", {8, 0}, false, true, "storage not known"},
  };
  for (const measureCase& c : cases) {
    SCOPED_TRACE(c.title);
    storageAnswer got = c.file ? fileStorage(view(), c.number) : blockDeviceStorage(view(), c.number);
    EXPECT_FALSE(got.seekFree);
    EXPECT_EQ(got.measure, c.measure) << got.why;
    EXPECT_EQ(got.where, c.where);
  }
}

TEST_F(FakeSysfs, ALoopOverItselfEndsWithoutAnAnswer) {
  sysfsView v = view();
  // Any backing file now lies on 7:0, and the added mount line gives 7:0 a file system, so loop0
  // leads back to loop0. Only a limit on the depth can end the walk.
  v.fileSystemOf = [](const std::string&) { return std::optional(deviceNumber{7, 0}); };
  v.mountinfo += "40 27 7:0 / /loopy rw - ext4 /dev/loop0 rw\n";
  storageAnswer a = blockDeviceStorage(v, {7, 0});
  EXPECT_FALSE(a.seekFree);
  EXPECT_NE(a.why.find("storage not known: devices nested too deep"), std::string::npos) << a.why;
}

}  // namespace
