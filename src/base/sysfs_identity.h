// What a Linux block device says of itself in sysfs, for its identity
// (source_identity.h): the disk's WWN, serial number and model and a
// device-mapper UUID, each empty where sysfs has none; a partition adds its
// number and first sector on the disk; a loop device its offset, size limit
// and the identity of its backing file, whose writes are the device's.
#pragma once

#include <functional>
#include <string>

#include "base/sysfs_storage.h"

// The facts after the size, each led by a comma. fileFacts gives the
// identity of a backing file by its path ("gone" where it is not there).
std::string sysfsDeviceFacts(const std::string& sysfsRoot, deviceNumber device,
                             const std::function<std::string(const std::string& path)>& fileFacts);
