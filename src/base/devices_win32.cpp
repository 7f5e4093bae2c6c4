// Windows drives and volumes as inputs, read in whole sectors through
// drives.h.
#include "base/drives.h"
#include "base/system_win32.h"

// After windows.h, which it needs.
#include <winioctl.h>

namespace platform {
namespace {

// Drives and volumes ("\\.\PhysicalDrive0", "\\.\E:"): opened for reading
// only, shared with the system that keeps using them, never locked. The
// device refuses reads that are not whole sectors: drives.h aligns them.
class win32SectorDevice : public sectorDevice {
 public:
  win32SectorDevice(HANDLE h, std::string name) : h_(h), name_(std::move(name)) {}
  ~win32SectorDevice() override {
    if (isValid(h_)) CloseHandle(h_);
  }

  Error Close() override { return closeOnce(h_, name_); }

  Error Length(int64_t* bytes) override {
    GET_LENGTH_INFORMATION info{};
    DWORD n = 0;
    if (!DeviceIoControl(h_, IOCTL_DISK_GET_LENGTH_INFO, nullptr, 0, &info, sizeof info, &n, nullptr)) {
      return systemMessage(GetLastError());
    }
    *bytes = info.Length.QuadPart;
    return std::nullopt;
  }

  Error SectorSize(int64_t* bytes) override {
    DISK_GEOMETRY geometry{};
    DWORD n = 0;
    if (!DeviceIoControl(h_, IOCTL_DISK_GET_DRIVE_GEOMETRY, nullptr, 0, &geometry, sizeof geometry, &n,
                         nullptr)) {
      return systemMessage(GetLastError());
    }
    *bytes = geometry.BytesPerSector;
    return std::nullopt;
  }

  // The offset goes with the read, so no file position is shared.
  readResult ReadAt(int64_t offset, std::span<uint8_t> buffer) override {
    readResult r;
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(static_cast<uint64_t>(offset));
    at.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(offset) >> 32);
    DWORD want = buffer.size() > 0x40000000u ? 0x40000000u : static_cast<DWORD>(buffer.size());
    DWORD got = 0;
    if (!ReadFile(h_, buffer.data(), want, &got, &at)) {
      DWORD code = GetLastError();
      r.eof = code == ERROR_HANDLE_EOF;
      if (!r.eof) r.err = osError("read", name_, code);
    } else {
      r.n = got;
      r.eof = got == 0;
    }
    return r;
  }

 private:
  HANDLE h_;
  std::string name_;
};

// A volume's last sectors lie outside its file system; this lets the
// handle read them too. Nothing on the volume changes.
void allowWholeVolume(HANDLE h) {
  DWORD n = 0;
  DeviceIoControl(h, FSCTL_ALLOW_EXTENDED_DASD_IO, nullptr, 0, nullptr, 0, &n, nullptr);
}

}  // namespace

std::unique_ptr<inputFile> openDrive(const std::string& path, deviceKind kind, Error* err) {
  HANDLE h = CreateFileW(widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (!isValid(h)) {
    DWORD code = GetLastError();
    *err = driveOpenError(path, systemMessage(code), code == ERROR_ACCESS_DENIED);
    return nullptr;
  }
  if (kind == deviceKind::volume) allowWholeVolume(h);
  auto device = std::make_unique<win32SectorDevice>(h, path);
  deviceInfo info;
  *err = describeDrive(*device, kind, path, &info);
  if (*err) return nullptr;
  return sectorAlignedInput(std::move(device), path, info);
}

}  // namespace platform
