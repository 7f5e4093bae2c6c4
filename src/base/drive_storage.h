// The Windows answer to "does this image lie on storage without a seek
// penalty": the seek penalty property of the drive behind it. A file leads
// to its volume and the volume to the physical drives that hold it (all of
// them must be free of a seek penalty); a drive is asked itself. Whatever
// does not answer counts as a seek penalty, and is measured, as is a seek
// penalty told over a bus that says little (busSaysLittle).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/files.h"
#include "base/storage.h"

// What the system is asked; storage_win32.cpp asks Windows, tests fake it.
class driveQueries {
 public:
  virtual ~driveQueries() = default;
  // The volume a file lies on, as "\\.\C:"; empty when it lies on none
  // (a network share).
  virtual std::string volumeOf(const std::string& path) = 0;
  // The physical drives that hold a volume, as "\\.\PhysicalDrive0";
  // empty when the volume does not say.
  virtual std::vector<std::string> drivesOf(const std::string& volume) = 0;
  // IOCTL_STORAGE_QUERY_PROPERTY, StorageDeviceSeekPenaltyProperty: the
  // device's IncursSeekPenalty, nullopt when it does not answer.
  virtual std::optional<bool> seekPenalty(const std::string& device) = 0;
  // IOCTL_STORAGE_QUERY_PROPERTY, StorageDeviceProperty: the device's
  // BusType (STORAGE_BUS_TYPE), nullopt when it does not answer.
  virtual std::optional<int> busType(const std::string& device) = 0;
};

// The buses whose drives' seek penalty says what a host, bridge or
// controller chose to say: iSCSI, USB, RAID, virtual and file-backed
// virtual disks, Storage Spaces. A penalty told over one is measured.
bool busSaysLittle(int busType);

// kind: how path opens (windowsNames::driveKind).
storageAnswer driveStorage(driveQueries& queries, const std::string& path, deviceKind kind);
