// Source identities on Windows: the volume serial number and file id of a
// file with its size and times; for a drive or volume its size and what the
// storage property query says of the hardware.
#include "base/system_win32.h"

#include <winioctl.h>

#include <vector>

#include "base/source_identity.h"
#include "base/strings.h"
#include "base/windows_names.h"

namespace platform {
namespace {

// A text the descriptor holds at offset, in one line without separators.
std::string descriptorText(const std::vector<uint8_t>& buffer, DWORD length, DWORD offset) {
  std::string text;
  for (DWORD at = offset; offset != 0 && at < length && buffer[at] != 0; at++) {
    char c = static_cast<char>(buffer[at]);
    text.push_back(static_cast<unsigned char>(c) < 0x20 || c == ',' ? '?' : c);
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  while (!text.empty() && text.front() == ' ') text.erase(text.begin());
  return text;
}

// IOCTL_STORAGE_QUERY_PROPERTY, StorageDeviceProperty: vendor, product and
// serial number; empty fields where the device gives none.
std::string hardwareFacts(HANDLE h) {
  STORAGE_PROPERTY_QUERY query{};
  query.PropertyId = StorageDeviceProperty;
  query.QueryType = PropertyStandardQuery;
  std::vector<uint8_t> buffer(4096);
  DWORD n = 0;
  if (!DeviceIoControl(h, IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof query, buffer.data(),
                       static_cast<DWORD>(buffer.size()), &n, nullptr) ||
      n < sizeof(STORAGE_DEVICE_DESCRIPTOR)) {
    return ",,,";
  }
  auto* d = reinterpret_cast<STORAGE_DEVICE_DESCRIPTOR*>(buffer.data());
  return "," + descriptorText(buffer, n, d->SerialNumberOffset) + "," + descriptorText(buffer, n, d->VendorIdOffset) +
         "," + descriptorText(buffer, n, d->ProductIdOffset);
}

// A volume also says its serial number.
std::string volumeSerial(HANDLE h) {
  DWORD serial = 0;
  if (!GetVolumeInformationByHandleW(h, nullptr, 0, &serial, nullptr, nullptr, nullptr, 0)) return ",";
  return formatString(",%08lx", static_cast<unsigned long>(serial));
}

Error driveFacts(const std::string& path, deviceKind kind, std::string* facts) {
  HANDLE h = CreateFileW(widen(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                         nullptr);
  if (!isValid(h)) return osError("open", path, GetLastError());
  GET_LENGTH_INFORMATION length{};
  DWORD n = 0;
  BOOL ok = DeviceIoControl(h, IOCTL_DISK_GET_LENGTH_INFO, nullptr, 0, &length, sizeof length, &n, nullptr);
  DWORD code = GetLastError();
  std::string hardware = hardwareFacts(h);
  std::string serial = kind == deviceKind::volume ? volumeSerial(h) : ",";
  CloseHandle(h);
  if (!ok) return "size of " + path + ": " + systemMessage(code);
  *facts = formatString("device,%lld", static_cast<long long>(length.Length.QuadPart)) + hardware + serial;
  return std::nullopt;
}

std::string timeOf(const LARGE_INTEGER& t) { return std::to_string(static_cast<long long>(t.QuadPart)); }

Error fileFacts(const std::string& path, std::string* facts) {
  HANDLE h = CreateFileW(systemPath(path).c_str(), FILE_READ_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (!isValid(h)) return osError("open", path, GetLastError());
  BY_HANDLE_FILE_INFORMATION info{};
  FILE_BASIC_INFO times{};
  BOOL ok = GetFileInformationByHandle(h, &info) &&
            GetFileInformationByHandleEx(h, FileBasicInfo, &times, sizeof times);
  DWORD code = GetLastError();
  CloseHandle(h);
  if (!ok) return osError("stat", path, code);
  uint64_t id = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  uint64_t size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  *facts = formatString("file,%08lx,%016llx,%llu,", static_cast<unsigned long>(info.dwVolumeSerialNumber),
                        static_cast<unsigned long long>(id), static_cast<unsigned long long>(size)) +
           timeOf(times.LastWriteTime) + "," + timeOf(times.ChangeTime);
  return std::nullopt;
}

}  // namespace

Error identityOf(const std::string& path, std::string* facts) {
  deviceKind kind = windowsNames::driveKind(path);
  if (kind != deviceKind::none) return driveFacts(path, kind, facts);
  return fileFacts(path, facts);
}

}  // namespace platform
