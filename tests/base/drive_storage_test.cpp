// --jobs auto's question on Windows, answered by a fake of the system's
// queries: a file leads to its volume and the volume to its drives, each
// of which must say it has no seek penalty; a drive or volume given as the
// image is asked itself; whatever does not answer counts as a seek penalty.
#include "base/drive_storage.h"

#include <gtest/gtest.h>

#include <map>

namespace {

class fakeDriveQueries : public driveQueries {
 public:
  std::map<std::string, std::string> volumes;                // file -> volume
  std::map<std::string, std::vector<std::string>> drives;    // volume -> drives
  std::map<std::string, bool> penalties;                     // device -> IncursSeekPenalty
  std::map<std::string, int> buses;                          // device -> BusType
  std::vector<std::string> asked;

  std::string volumeOf(const std::string& path) override {
    auto it = volumes.find(path);
    return it == volumes.end() ? std::string() : it->second;
  }
  std::vector<std::string> drivesOf(const std::string& volume) override {
    auto it = drives.find(volume);
    return it == drives.end() ? std::vector<std::string>() : it->second;
  }
  std::optional<bool> seekPenalty(const std::string& device) override {
    asked.push_back(device);
    auto it = penalties.find(device);
    return it == penalties.end() ? std::nullopt : std::optional(it->second);
  }
  std::optional<int> busType(const std::string& device) override {
    auto it = buses.find(device);
    return it == buses.end() ? std::nullopt : std::optional(it->second);
  }
};

fakeDriveQueries machine() {
  fakeDriveQueries q;
  q.volumes = {{"C:\\img\\ssd.dd", "\\\\.\\C:"},
               {"D:\\img\\hdd.dd", "\\\\.\\D:"},
               {"E:\\spanned.dd", "\\\\.\\E:"},
               {"F:\\fast.dd", "\\\\.\\F:"},
               {"G:\\quiet.dd", "\\\\.\\G:"},
               {"M:\\mounted\\x.dd", "\\\\?\\Volume{1234}"}};
  // PhysicalDrive0 and PhysicalDrive2 have no seek penalty and PhysicalDrive1 has one, so E: spans
  // both kinds while F: lies on two drives without a penalty.
  q.drives = {{"\\\\.\\C:", {"\\\\.\\PhysicalDrive0"}},
              {"\\\\.\\D:", {"\\\\.\\PhysicalDrive1"}},
              {"\\\\.\\E:", {"\\\\.\\PhysicalDrive0", "\\\\.\\PhysicalDrive1"}},
              {"\\\\.\\F:", {"\\\\.\\PhysicalDrive0", "\\\\.\\PhysicalDrive2"}},
              {"\\\\.\\G:", {"\\\\.\\PhysicalDrive3"}},
              {"\\\\?\\Volume{1234}", {"\\\\.\\PhysicalDrive2"}}};
  // PhysicalDrive3 has no entry, so the one drive of G: gives nullopt.
  q.penalties = {{"\\\\.\\PhysicalDrive0", false},
                 {"\\\\.\\PhysicalDrive1", true},
                 {"\\\\.\\PhysicalDrive2", false},
                 {"\\\\.\\X:", false}};  // a volume that names no drive but answers itself
  return q;
}

struct driveCase {
  const char* title;
  std::string path;
  // none means an ordinary file, whose volume is looked up first; the other kinds name the device
  // itself.
  deviceKind kind;
  bool seekFree;
  // A volume with a slow drive names that drive alone: for E: it is PhysicalDrive1, though
  // PhysicalDrive0 is listed first. F: names both of its drives.
  std::string why;
};

TEST(DriveStorage, TheSeekPenaltyPropertyDecides) {
  const driveCase cases[] = {
      {"file on an SSD volume", "C:\\img\\ssd.dd", deviceKind::none, true, "no seek penalty PhysicalDrive0"},
      {"file on a spinning disk", "D:\\img\\hdd.dd", deviceKind::none, false, "seek penalty PhysicalDrive1"},
      {"volume over both kinds", "E:\\spanned.dd", deviceKind::none, false, "seek penalty PhysicalDrive1"},
      {"volume over two SSDs", "F:\\fast.dd", deviceKind::none, true,
       "no seek penalty PhysicalDrive0, PhysicalDrive2"},
      {"drive that does not answer", "G:\\quiet.dd", deviceKind::none, false,
       "storage not known: PhysicalDrive3 does not say whether it has a seek penalty"},
      {"volume mounted in a folder", "M:\\mounted\\x.dd", deviceKind::none, true, "no seek penalty PhysicalDrive2"},
      {"network share", "\\\\server\\share\\x.dd", deviceKind::none, false,
       "storage not known: \\\\server\\share\\x.dd lies on no local volume"},
      {"physical drive given", "\\\\.\\PhysicalDrive0", deviceKind::physicalDrive, true,
       "no seek penalty PhysicalDrive0"},
      {"spinning physical drive given", "\\\\.\\PhysicalDrive1", deviceKind::physicalDrive, false,
       "seek penalty PhysicalDrive1"},
      {"volume given", "\\\\.\\E:", deviceKind::volume, false, "seek penalty PhysicalDrive1"},
      {"volume that answers itself", "\\\\.\\X:", deviceKind::volume, true, "no seek penalty X:"},
  };
  for (const driveCase& c : cases) {
    SCOPED_TRACE(c.title);
    fakeDriveQueries q = machine();
    // E:\spanned.dd leads to the volume E:, then to PhysicalDrive0 (false) and PhysicalDrive1
    // (true), so seekFree is false.
    storageAnswer a = driveStorage(q, c.path, c.kind);
    EXPECT_EQ(a.seekFree, c.seekFree);
    EXPECT_EQ(a.why, c.why);
  }
}

struct busCase {
  const char* title;
  std::optional<int> bus;
  bool measure;
};

// A seek penalty told by a drive on its own bus (SATA, SAS) is taken; one
// told over a virtual, iSCSI, USB, RAID or Storage Spaces bus, or by a
// drive that does not name its bus, is measured.
TEST(DriveStorage, APenaltyToldOverABusThatSaysLittleIsMeasured) {
  const busCase cases[] = {
      {"SATA", 0xB, false},     {"SAS", 0xA, false},   {"iSCSI", 0x9, true},
      {"USB", 0x7, true},       {"RAID", 0x8, true},   {"virtual", 0xE, true},
      {"file-backed virtual", 0xF, true}, {"Storage Spaces", 0x10, true}, {"bus not told", std::nullopt, false},
  };
  for (const busCase& c : cases) {
    SCOPED_TRACE(c.title);
    fakeDriveQueries q = machine();
    if (c.bus) q.buses["\\\\.\\PhysicalDrive1"] = *c.bus;
    storageAnswer a = driveStorage(q, "D:\\img\\hdd.dd", deviceKind::none);
    EXPECT_FALSE(a.seekFree);
    EXPECT_EQ(a.measure, c.measure);
    EXPECT_EQ(a.where, "PhysicalDrive1");
  }
  fakeDriveQueries q = machine();
  EXPECT_TRUE(driveStorage(q, "G:\\quiet.dd", deviceKind::none).measure);
}

TEST(DriveStorage, ADriveGivenAsTheImageIsAskedItselfOnly) {
  fakeDriveQueries q = machine();
  driveStorage(q, "\\\\.\\PhysicalDrive2", deviceKind::physicalDrive);
  // The whole list is compared, so a query for another device, or a second one for the same drive,
  // would fail here.
  EXPECT_EQ(q.asked, std::vector<std::string>{"\\\\.\\PhysicalDrive2"});
}

}  // namespace
