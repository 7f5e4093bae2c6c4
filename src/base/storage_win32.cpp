// The storage behind an image on Windows: the seek penalty property of the
// drives that hold its volume. Every device is opened with no access at
// all, which these queries need and which any user may do.
#include "base/system_win32.h"

#include <winioctl.h>

#include <cstddef>
#include <set>

#include "base/drive_storage.h"
#include "base/storage.h"
#include "base/target_on_source.h"
#include "base/windows_names.h"

namespace {

// Volumes are rarely spread over more drives than this.
constexpr DWORD kMostExtents = 64;

using platform::widen;

std::string narrow(const std::wstring& text) { return platform::narrow(text.data(), text.size()); }

HANDLE openForQueries(const std::string& device) {
  return CreateFileW(widen(device).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                     nullptr);
}

class windowsDriveQueries : public driveQueries {
 public:
  // "C:\" is the volume "\\.\C:"; a volume mounted in a folder is named by
  // its GUID path; a share is no local volume.
  std::string volumeOf(const std::string& path) override {
    wchar_t root[MAX_PATH + 1] = {};
    if (!GetVolumePathNameW(widen(path).c_str(), root, MAX_PATH)) return std::string();
    std::wstring mount = root;
    if (mount.size() == 3 && mount[1] == L':') return "\\\\.\\" + narrow(mount.substr(0, 2));
    wchar_t guid[MAX_PATH + 1] = {};
    if (!GetVolumeNameForVolumeMountPointW(mount.c_str(), guid, MAX_PATH)) return std::string();
    std::wstring volume = guid;
    if (!volume.empty() && volume.back() == L'\\') volume.pop_back();
    return narrow(volume);
  }

  std::vector<std::string> drivesOf(const std::string& volume) override {
    std::vector<std::string> drives;
    HANDLE h = openForQueries(volume);
    if (h == INVALID_HANDLE_VALUE) return drives;
    std::vector<uint8_t> buffer(sizeof(VOLUME_DISK_EXTENTS) + kMostExtents * sizeof(DISK_EXTENT));
    DWORD n = 0;
    if (DeviceIoControl(h, IOCTL_VOLUME_GET_VOLUME_DISK_EXTENTS, nullptr, 0, buffer.data(),
                        static_cast<DWORD>(buffer.size()), &n, nullptr)) {
      auto* extents = reinterpret_cast<VOLUME_DISK_EXTENTS*>(buffer.data());
      std::set<DWORD> numbers;
      for (DWORD i = 0; i < extents->NumberOfDiskExtents && i < kMostExtents; i++) {
        numbers.insert(extents->Extents[i].DiskNumber);
      }
      for (DWORD d : numbers) drives.push_back("\\\\.\\PhysicalDrive" + std::to_string(d));
    }
    CloseHandle(h);
    return drives;
  }

  std::optional<bool> seekPenalty(const std::string& device) override {
    HANDLE h = openForQueries(device);
    if (h == INVALID_HANDLE_VALUE) return std::nullopt;
    STORAGE_PROPERTY_QUERY query{};
    query.PropertyId = StorageDeviceSeekPenaltyProperty;
    query.QueryType = PropertyStandardQuery;
    DEVICE_SEEK_PENALTY_DESCRIPTOR answer{};
    DWORD n = 0;
    BOOL ok = DeviceIoControl(h, IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof query, &answer, sizeof answer, &n,
                              nullptr);
    CloseHandle(h);
    if (!ok || n < sizeof answer || answer.Size < sizeof answer) return std::nullopt;
    return answer.IncursSeekPenalty != 0;
  }

  std::optional<int> busType(const std::string& device) override {
    HANDLE h = openForQueries(device);
    if (h == INVALID_HANDLE_VALUE) return std::nullopt;
    STORAGE_PROPERTY_QUERY query{};
    query.PropertyId = StorageDeviceProperty;
    query.QueryType = PropertyStandardQuery;
    STORAGE_DEVICE_DESCRIPTOR answer{};
    DWORD n = 0;
    BOOL ok = DeviceIoControl(h, IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof query, &answer, sizeof answer, &n,
                              nullptr);
    CloseHandle(h);
    if (!ok || n < offsetof(STORAGE_DEVICE_DESCRIPTOR, BusType) + sizeof answer.BusType) return std::nullopt;
    return static_cast<int>(answer.BusType);
  }
};

}  // namespace

namespace platform {

storageAnswer storageOf(const std::string& path) {
  windowsDriveQueries queries;
  return driveStorage(queries, path, windowsNames::driveKind(path));
}

int64_t freeBytes(const std::string& folder) {
  ULARGE_INTEGER available;
  if (!GetDiskFreeSpaceExW(systemPath(folder).c_str(), &available, nullptr, nullptr)) return -1;
  return static_cast<int64_t>(available.QuadPart);
}

// The folder's volume and the drives its extents lie on, against the
// source drive or the drives of the source volume. A query that fails (a
// volume without extents, a system that does not answer them) leaves its
// drives unknown, and nothing is refused.
std::vector<std::string> writesToDevice(const std::string& folder, const std::string& source) {
  deviceKind kind = windowsNames::driveKind(source);
  if (kind == deviceKind::none) return {};
  windowsDriveQueries queries;
  driveSpan from{source, kind == deviceKind::physicalDrive ? std::vector<std::string>{source}
                                                           : queries.drivesOf(source)};
  std::string volume = queries.volumeOf(folder);
  if (volume.empty()) return {};
  return targetThroughSource({volume, queries.drivesOf(volume)}, from);
}

}  // namespace platform
