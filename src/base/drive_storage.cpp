#include "base/drive_storage.h"

#include "base/strings.h"

namespace {

// "\\.\PhysicalDrive0" is told as "PhysicalDrive0".
std::string shortName(const std::string& device) {
  const std::string prefix = "\\\\.\\";
  return device.starts_with(prefix) ? device.substr(prefix.size()) : device;
}

// STORAGE_BUS_TYPE's BusTypeiScsi, BusTypeUsb, BusTypeRAID, BusTypeVirtual,
// BusTypeFileBackedVirtual and BusTypeSpaces.
const int kUntoldBuses[] = {0x9, 0x7, 0x8, 0xE, 0xF, 0x10};

storageAnswer askDrive(driveQueries& queries, const std::string& device) {
  std::optional<bool> penalty = queries.seekPenalty(device);
  if (!penalty) return storageNotKnown(shortName(device) + " does not say whether it has a seek penalty");
  if (*penalty) {
    std::optional<int> bus = queries.busType(device);
    return {false, "seek penalty " + shortName(device), bus && busSaysLittle(*bus), shortName(device)};
  }
  return {true, "no seek penalty " + shortName(device)};
}

// Every drive must be free of a seek penalty; the first that is not says
// why. A volume that does not name its drives is asked itself.
storageAnswer askVolume(driveQueries& queries, const std::string& volume) {
  std::vector<std::string> drives = queries.drivesOf(volume);
  if (drives.empty()) return askDrive(queries, volume);
  std::vector<std::string> names;
  for (const std::string& drive : drives) {
    storageAnswer a = askDrive(queries, drive);
    if (!a.seekFree) return a;
    names.push_back(shortName(drive));
  }
  return {true, "no seek penalty " + joinStrings(names, ", ")};
}

}  // namespace

bool busSaysLittle(int busType) {
  for (int bus : kUntoldBuses) {
    if (bus == busType) return true;
  }
  return false;
}

storageAnswer driveStorage(driveQueries& queries, const std::string& path, deviceKind kind) {
  if (kind == deviceKind::physicalDrive) return askDrive(queries, path);
  if (kind == deviceKind::volume) return askVolume(queries, path);
  std::string volume = queries.volumeOf(path);
  if (volume.empty()) return storageNotKnown(path + " lies on no local volume");
  return askVolume(queries, volume);
}
