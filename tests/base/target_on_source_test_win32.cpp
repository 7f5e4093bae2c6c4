// The check of a target on the source, asked of the system: a folder's
// volume and its disk extents against a drive or a volume. The folder's own
// volume is refused by its name alone; where the system does not answer the
// queries (a volume or drive that is not there; under Wine, disk extents)
// nothing is refused and nothing fails; what it answers leads from the
// folder's volume down to the source.
#include <gtest/gtest.h>

#include <windows.h>

#include "base/storage.h"
#include "testing/scratch_dir.h"

namespace {

std::string letterOf(const std::string& path) {
  return path.size() >= 2 && path[1] == ':' ? std::string(1, static_cast<char>(std::toupper(path[0]))) : "";
}

// A drive letter that names no volume here.
std::string unusedLetter() {
  DWORD used = GetLogicalDrives();
  for (int i = 25; i >= 3; i--) {
    if (!(used & (1u << i))) return std::string(1, static_cast<char>('A' + i));
  }
  return "";
}

TEST(TargetOnSourceVolume, TheFoldersOwnVolumeIsRefusedAndWhatIsNotThereRefusesNothing) {
  scratchDir dir;
  std::string letter = letterOf(dir.path());
  if (letter.empty()) GTEST_SKIP() << "the scratch folder has no drive letter: " << dir.path();
  std::string volume = "\\\\.\\" + letter + ":";
  EXPECT_EQ(platform::writesToDevice(dir.path(), volume), std::vector<std::string>{volume});
  std::string lower = "\\\\.\\" + std::string(1, static_cast<char>(std::tolower(letter[0]))) + ":";
  EXPECT_EQ(platform::writesToDevice(dir.path(), lower), std::vector<std::string>{volume});
  std::string unused = unusedLetter();
  ASSERT_FALSE(unused.empty());
  EXPECT_EQ(platform::writesToDevice(dir.path(), "\\\\.\\" + unused + ":"), std::vector<std::string>{});
  // No machine has this drive: no volume lies on it.
  EXPECT_EQ(platform::writesToDevice(dir.path(), "\\\\.\\PhysicalDrive99"), std::vector<std::string>{});
}

bool underWine() { return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

// Under Wine no drive is found under the folder's volume (its disk extents
// are not told): no drive is refused. Windows tells them.
TEST(TargetOnSourceDrive, WhatTheSystemTellsLeadsFromTheVolumeToTheDrive) {
  scratchDir dir;
  for (const char* source : {"\\\\.\\PhysicalDrive0", "\\\\.\\PhysicalDrive1"}) {
    SCOPED_TRACE(source);
    std::vector<std::string> through = platform::writesToDevice(dir.path(), source);
    if (underWine()) {
      EXPECT_EQ(through, std::vector<std::string>{});
    }
    if (through.empty()) continue;  // not told, or on another drive
    ASSERT_EQ(through.size(), 2u);
    EXPECT_TRUE(through[0].starts_with("\\\\.\\") || through[0].starts_with("\\\\?\\Volume")) << through[0];
    EXPECT_EQ(through[1], source);
  }
}

}  // namespace
