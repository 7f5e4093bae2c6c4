// Windows name rules as text: drives, verbatim prefixes, device names and
// the long-path form. Tested on every platform; only Windows applies them.
#include "base/windows_names.h"

#include <gtest/gtest.h>

namespace {

using namespace windowsNames;

// In the C++ source each backslash is doubled, so the first verbatim case is \\?\C:\x, whose
// prefix is the four characters up to the second separator. "d:" loses only its colon, as removing
// the letter too would leave an empty name.
TEST(WindowsNames, DriveAndVerbatimPrefixes) {
  EXPECT_EQ(withoutDrive("D:disk.img"), "disk.img");
  EXPECT_EQ(withoutDrive("d:"), "d");
  EXPECT_EQ(withoutDrive("disk:img"), "disk:img");  // no drive: a stream name stays
  EXPECT_EQ(withoutDrive("1:x"), "1:x");
  EXPECT_EQ(withoutDrive("Łódź.img"), "Łódź.img");
  EXPECT_EQ(verbatimPrefixLength("\\\\?\\C:\\x"), 4u);
  EXPECT_EQ(verbatimPrefixLength("\\\\.\\PhysicalDrive0"), 4u);
  EXPECT_EQ(verbatimPrefixLength("//./D:/out"), 4u);
  EXPECT_EQ(verbatimPrefixLength("\\\\server\\share"), 0u);
  EXPECT_EQ(verbatimPrefixLength("\\\\?"), 0u);
}

TEST(WindowsNames, StreamNames) {
  const std::pair<std::string, bool> cases[] = {
      {"disk.img:evil", true},      {"D:disk.img:log", true},   {"C:\\out\\x.csv", false},
      {"\\\\?\\C:\\x:s", true},   {"\\\\.\\E:", false},         {"x.csv", false},
      {"D:", false},                {"sub/a:b/x", true},
  };
  for (const auto& [path, stream] : cases) EXPECT_EQ(namesStream(path), stream) << path;
}

// An empty second string means the name is not reserved. Case is ignored and the part before the
// first dot decides: Con.tar.gz gives CON, while NUL-md5.csv is an ordinary name.
TEST(WindowsNames, ReservedDeviceNames) {
  const std::pair<std::string, std::string> cases[] = {
      {"NUL", "NUL"},         {"nul.csv", "NUL"},       {"Con.tar.gz", "CON"},
      {"aux", "AUX"},         {"PRN.txt", "PRN"},       {"COM1.txt", "COM1"},
      {"lpt9", "LPT9"},       {"NUL .csv", "NUL"},      {"nul:", "NUL"},
      {"COM\xC2\xB9", "COM\xC2\xB9"},                   {"conout$.csv", "CONOUT$"},
      {"COM0", ""},           {"COM10", ""},            {"NULL.csv", ""},
      {"NUL-md5.csv", ""},    {"Hashes-NUL.csv", ""},   {"xnul", ""},
      {"", ""},               {".csv", ""},             {"Łódź.csv", ""},
  };
  for (const auto& [name, device] : cases) EXPECT_EQ(reservedDeviceName(name), device) << name;
}

// The whole path must match: digits up to the end after PhysicalDrive, or a letter and a colon
// with nothing behind. A trailing backslash already turns a volume into a folder on it.
TEST(WindowsNames, DrivesAndVolumes) {
  const std::pair<std::string, deviceKind> cases[] = {
      {"\\\\.\\PhysicalDrive0", deviceKind::physicalDrive},
      {"\\\\.\\physicaldrive12", deviceKind::physicalDrive},
      {"//./PhysicalDrive3", deviceKind::physicalDrive},
      {"\\\\.\\E:", deviceKind::volume},
      {"\\\\.\\e:", deviceKind::volume},
      {"\\\\.\\PhysicalDrive", deviceKind::none},
      {"\\\\.\\PhysicalDrive0x", deviceKind::none},
      {"\\\\.\\E:\\", deviceKind::none},  // the volume's root folder
      {"\\\\.\\E:\\disk.img", deviceKind::none},
      {"\\\\?\\E:", deviceKind::none},
      {"\\\\.\\NUL", deviceKind::none},
      {"E:", deviceKind::none},
  };
  for (const auto& [path, kind] : cases) EXPECT_EQ(driveKind(path), kind) << path;
}

TEST(WindowsNames, LongPathForm) {
  EXPECT_EQ(longPathForm(L"C:\\cases\\x.img"), L"\\\\?\\C:\\cases\\x.img");
  EXPECT_EQ(longPathForm(L"\\\\nas\\cases\\x.img"), L"\\\\?\\UNC\\nas\\cases\\x.img");
  EXPECT_EQ(longPathForm(L"\\\\?\\C:\\x"), L"\\\\?\\C:\\x");
  EXPECT_EQ(longPathForm(L"\\\\.\\D:\\x"), L"\\\\.\\D:\\x");
}

}  // namespace
