// What the platform says about a block device (loop devices made here;
// skipped where they cannot be made): its size and logical sector from the
// device, not from the file status, and nothing for an ordinary file.
#include <gtest/gtest.h>

#include "base/file_system.h"
#include "testing/loop_device.h"
#include "testing/scratch_dir.h"

namespace {

TEST(BlockDevices, SizeAndSectorComeFromTheDevice) {
  for (int64_t sector : {512, 4096}) {
    SCOPED_TRACE(sector);
    scratchDir dir;
    std::string backing = dir.write("img.dd", std::string(3 * 1024 * 1024, 'q'));
    loopDevice loop(backing, {.sectorSize = sector});
    if (loop.path().empty()) GTEST_SKIP() << loop.skipReason();
    Error err;
    std::unique_ptr<inputFile> f = platform::openInput(loop.path(), &err);
    ASSERT_FALSE(err) << *err;
    deviceInfo info = f->Device();
    EXPECT_EQ(info.kind, deviceKind::blockDevice);
    EXPECT_EQ(info.size, 3 * 1024 * 1024);
    EXPECT_EQ(info.logicalSectorSize, sector);
    EXPECT_EQ(info.model, "");  // a loop device gives none
    statResult st = f->Stat();
    ASSERT_FALSE(st.err) << *st.err;
    EXPECT_EQ(st.status.size, 3 * 1024 * 1024);

    std::unique_ptr<inputFile> file = platform::openInput(backing, &err);
    ASSERT_FALSE(err) << *err;
    EXPECT_EQ(file->Device().kind, deviceKind::none);
  }
}

}  // namespace
