// Which Windows read errors are the medium's: a bad sector (ERROR_CRC,
// ERROR_SECTOR_NOT_FOUND, ERROR_IO_DEVICE and the like) is unreadable and
// --bad-sectors=zero reads it as zeros, while a drive that went away
// (unplugged: ERROR_DEVICE_NOT_CONNECTED, ERROR_NO_SUCH_DEVICE and the like)
// or any other failure is not, and stops the run.
#include <gtest/gtest.h>

#include "base/system_win32.h"

namespace {

struct errorCase {
  DWORD code;
  const char* name;
  bool medium;
};

const errorCase kCases[] = {
    {ERROR_CRC, "ERROR_CRC", true},
    {ERROR_SECTOR_NOT_FOUND, "ERROR_SECTOR_NOT_FOUND", true},
    {ERROR_IO_DEVICE, "ERROR_IO_DEVICE", true},
    {ERROR_READ_FAULT, "ERROR_READ_FAULT", true},
    {ERROR_DISK_CORRUPT, "ERROR_DISK_CORRUPT", true},
    {483, "ERROR_DEVICE_HARDWARE_ERROR", true},
    {323, "ERROR_DATA_CHECKSUM_ERROR", true},
    {ERROR_DEVICE_NOT_CONNECTED, "ERROR_DEVICE_NOT_CONNECTED", false},
    {433, "ERROR_NO_SUCH_DEVICE", false},  // not in mingw-w64's headers
    {ERROR_DEV_NOT_EXIST, "ERROR_DEV_NOT_EXIST", false},
    {ERROR_DEVICE_REMOVED, "ERROR_DEVICE_REMOVED", false},
    {ERROR_NOT_READY, "ERROR_NOT_READY", false},
    {ERROR_FILE_INVALID, "ERROR_FILE_INVALID", false},
    {ERROR_INVALID_HANDLE, "ERROR_INVALID_HANDLE", false},
    {ERROR_ACCESS_DENIED, "ERROR_ACCESS_DENIED", false},
    {ERROR_INVALID_PARAMETER, "ERROR_INVALID_PARAMETER", false},
    {ERROR_HANDLE_EOF, "ERROR_HANDLE_EOF", false},
};

TEST(MediaErrors, OnlyTheMediumsFailuresAreUnreadable) {
  for (const errorCase& c : kCases) {
    EXPECT_EQ(platform::mediaError(c.code), c.medium) << c.name;
  }
}

}  // namespace
