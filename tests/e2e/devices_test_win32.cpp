// Drives, volumes and character devices as Windows names them; what Wine
// can show for real: a missing drive or volume fails on opening with the
// system's text, and NUL, as a device or as a name, is refused.
#include <gtest/gtest.h>

#include "e2e/run_util.h"
#include "testing/system_text.h"

namespace {

TEST(Devices, CharacterDevicesAreRefused) {
  runDir dir;
  for (const std::string input : {"NUL", "\\\\.\\NUL", "nul.img"}) {
    runResult r = dir.run({"calc", input, "md5"});
    EXPECT_EQ(r.code, 255) << input;
    EXPECT_EQ(r.out, "./quarnel: error: " + input + " is not a regular file or block device, try --help\n");
  }
}

TEST(Devices, MissingDrivesAndVolumesFailOnOpening) {
  runDir dir;
  for (const std::string input : {"\\\\.\\PhysicalDrive97", "//./PhysicalDrive98", "\\\\.\\Q:"}) {
    runResult r = dir.run({"calc", input, "md5"});
    EXPECT_EQ(r.code, 255) << input;
    std::string reason = notFoundText();
    if (reason.ends_with('.')) reason.pop_back();  // no ".," after the system's text
    EXPECT_EQ(r.out, "./quarnel: error: open " + input + ": " + reason + ", try --help\n");
    EXPECT_TRUE(dir.entries().empty());
  }
}

}  // namespace
