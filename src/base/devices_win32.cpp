// Windows drives and volumes as inputs, read in whole sectors through
// drives.h.
#include "base/drives.h"
#include "base/read_handles_win32.h"
#include "base/read_hook.h"
#include "base/system_win32.h"

// After windows.h, which it needs.
#include <winioctl.h>

namespace platform {
namespace {

// A volume's last sectors lie outside its file system; this lets the
// handle read them too. Nothing on the volume changes.
void allowWholeVolume(HANDLE h) {
  DWORD n = 0;
  DeviceIoControl(h, FSCTL_ALLOW_EXTENDED_DASD_IO, nullptr, 0, nullptr, 0, &n, nullptr);
}

// Drives and volumes ("\\.\PhysicalDrive0", "\\.\E:"): opened for reading
// only, shared with the system that keeps using them, never locked. The
// device refuses reads that are not whole sectors: drives.h aligns them.
class win32SectorDevice : public sectorDevice {
 public:
  win32SectorDevice(HANDLE h, std::string name, std::function<void(HANDLE)> prepare)
      : h_(h), name_(std::move(name)), reads_(h, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, 0, std::move(prepare)) {}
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

  // The offset goes with the read, through a handle of this reader's own
  // (read_handles_win32.h), so readers at the same time do not take turns.
  readResult ReadAt(int64_t offset, std::span<uint8_t> buffer) override {
    HANDLE h = reads_.take();
    positionedReadStarts(reinterpret_cast<uintptr_t>(h));
    readResult r = readAt(h, offset, buffer);
    reads_.give(h);
    return r;
  }

 private:
  readResult readAt(HANDLE h, int64_t offset, std::span<uint8_t> buffer) {
    readResult r;
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(static_cast<uint64_t>(offset));
    at.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(offset) >> 32);
    DWORD want = buffer.size() > 0x40000000u ? 0x40000000u : static_cast<DWORD>(buffer.size());
    DWORD got = 0;
    if (!ReadFile(h, buffer.data(), want, &got, &at)) {
      DWORD code = GetLastError();
      r.eof = code == ERROR_HANDLE_EOF;
      if (!r.eof) r.err = osError("read", name_, code);
      r.unreadable = !r.eof && mediaError(code);
    } else {
      r.n = got;
      r.eof = got == 0;
    }
    return r;
  }

  HANDLE h_;
  std::string name_;
  readHandles reads_;
};

}  // namespace

std::unique_ptr<inputFile> openDrive(const std::string& path, deviceKind kind, Error* err) {
  HANDLE h = CreateFileW(widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (!isValid(h)) {
    DWORD code = GetLastError();
    *err = driveOpenError(path, systemMessage(code), code == ERROR_ACCESS_DENIED);
    return nullptr;
  }
  std::function<void(HANDLE)> prepare;
  if (kind == deviceKind::volume) prepare = allowWholeVolume;
  if (prepare) prepare(h);
  auto device = std::make_unique<win32SectorDevice>(h, path, prepare);
  deviceInfo info;
  *err = describeDrive(*device, kind, path, &info);
  if (*err) return nullptr;
  return sectorAlignedInput(std::move(device), path, info);
}

}  // namespace platform
