#include "base/drives.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace {

constexpr int64_t kDefaultSector = 512;
constexpr int64_t kLargestSector = 65536;
// A read that is not aligned goes through a buffer of at most this size.
constexpr int64_t kBounceBytes = 4 * 1024 * 1024;

bool readableSector(int64_t sector) {
  return sector >= kDefaultSector && sector <= kLargestSector && (sector & (sector - 1)) == 0;
}

int64_t roundDown(int64_t value, int64_t unit) { return value - value % unit; }
int64_t roundUp(int64_t value, int64_t unit) { return roundDown(value + unit - 1, unit); }

// Memory aligned to the sector, as devices read without buffering need.
class alignedBuffer {
 public:
  alignedBuffer(int64_t size, int64_t alignment)
      : storage_(static_cast<size_t>(size + alignment)), size_(size), alignment_(alignment) {}
  int64_t size() const { return size_; }
  std::span<uint8_t> first(int64_t n) {
    auto misalignment = static_cast<int64_t>(reinterpret_cast<uintptr_t>(storage_.data()) % alignment_);
    size_t skip = static_cast<size_t>((alignment_ - misalignment) % alignment_);
    return std::span<uint8_t>(storage_.data() + skip, static_cast<size_t>(n));
  }

 private:
  std::vector<uint8_t> storage_;
  int64_t size_;
  int64_t alignment_;
};

class alignedInput : public inputFile {
 public:
  alignedInput(std::unique_ptr<sectorDevice> device, std::string name, deviceInfo info)
      : device_(std::move(device)), name_(std::move(name)), info_(std::move(info)) {}

  Error Close() override { return device_->Close(); }
  const std::string& Name() const override { return name_; }
  deviceInfo Device() override { return info_; }

  // The size the device has now, not the one it had when opened: Linux
  // gives a block device that was removed (unplugged) 0 bytes, so that a
  // run over it can say where it went.
  statResult Stat() override {
    statResult r;
    if (Error err = device_->Length(&r.status.size)) r.err = "the size of " + name_ + " cannot be read: " + *err;
    return r;
  }

  seekResult Seek(int64_t offset, seekFrom whence) override {
    int64_t base = whence == seekFrom::start ? 0 : whence == seekFrom::current ? pos_ : info_.size;
    seekResult r;
    if (base + offset < 0) {
      r.err = "seek " + name_ + ": Invalid argument";
      return r;
    }
    pos_ = r.offset = base + offset;
    return r;
  }

  // Fills the buffer up to the end of the device, as a file read does: a
  // read that comes up short means the end or a failure.
  readResult Read(std::span<uint8_t> buffer) override {
    readResult r = readFrom(pos_, buffer, bounce_, kBounceBytes);
    pos_ += r.n;
    return r;
  }

  // The same at offset, leaving the position alone; safe on several
  // threads at once (the device reads by position; a read that needs
  // widening gets a buffer of its own, no larger than the read: the
  // segment workers give aligned reads, which need none).
  readResult ReadAt(int64_t offset, std::span<uint8_t> buffer) override {
    std::optional<alignedBuffer> own;
    return readFrom(offset, buffer, own, static_cast<int64_t>(buffer.size()) + 2 * sector());
  }

 private:
  int64_t sector() const { return info_.logicalSectorSize; }

  // bounceBytes: the size of the bounce buffer, if one has to be made.
  readResult readFrom(int64_t offset, std::span<uint8_t> buffer, std::optional<alignedBuffer>& bounce,
                      int64_t bounceBytes) {
    readResult r;
    int64_t want = std::min<int64_t>(static_cast<int64_t>(buffer.size()), info_.size - offset);
    r.eof = !buffer.empty() && want <= 0;
    while (r.n < want && !r.err) {
      std::span<uint8_t> rest = buffer.subspan(static_cast<size_t>(r.n), static_cast<size_t>(want - r.n));
      readResult part = readPart(offset + r.n, rest, bounce, bounceBytes);
      r.n += part.n;
      r.err = part.err;
      r.unreadable = part.unreadable;
      if (part.n == 0 || part.eof) {
        r.eof = r.n == 0 && !r.err;
        break;
      }
    }
    return r;
  }

  bool aligned(int64_t offset, std::span<uint8_t> part) const {
    auto address = reinterpret_cast<uintptr_t>(part.data());
    return offset % sector() == 0 && static_cast<int64_t>(part.size()) % sector() == 0 &&
           static_cast<int64_t>(address % static_cast<uintptr_t>(sector())) == 0;
  }

  // The bounce buffer is made on the first read that needs it.
  readResult readPart(int64_t offset, std::span<uint8_t> part, std::optional<alignedBuffer>& bounce,
                      int64_t bounceBytes) {
    if (aligned(offset, part)) return device_->ReadAt(offset, part);
    if (!bounce) bounce.emplace(roundUp(std::min(bounceBytes, kBounceBytes), sector()), sector());
    return readBounced(offset, part, *bounce);
  }

  // Whole sectors around the wanted bytes; only those are handed on. A
  // long read is cut to the bounce buffer: readFrom reads on.
  readResult readBounced(int64_t offset, std::span<uint8_t> buffer, alignedBuffer& bounce) {
    int64_t want = static_cast<int64_t>(buffer.size());
    int64_t start = roundDown(offset, sector());
    int64_t end = std::min(roundUp(offset + want, sector()), start + bounce.size());
    std::span<uint8_t> whole = bounce.first(end - start);
    readResult r = device_->ReadAt(start, whole);
    int64_t skip = offset - start;
    int64_t n = std::clamp<int64_t>(r.n - skip, 0, want);
    std::memcpy(buffer.data(), whole.data() + skip, static_cast<size_t>(n));
    r.n = n;
    return r;
  }

  std::unique_ptr<sectorDevice> device_;
  std::string name_;
  deviceInfo info_;
  std::optional<alignedBuffer> bounce_;  // Read's, made when first needed
  int64_t pos_ = 0;
};

}  // namespace

Error describeDrive(sectorDevice& device, deviceKind kind, const std::string& path, deviceInfo* info) {
  info->kind = kind;
  // No colon right after the path: a volume's name ends in one.
  if (Error err = device.Length(&info->size)) return "the size of " + path + " cannot be read: " + *err;
  if (device.SectorSize(&info->logicalSectorSize) || info->logicalSectorSize == 0) {
    info->logicalSectorSize = kDefaultSector;
  }
  if (readableSector(info->logicalSectorSize)) return std::nullopt;
  return path + " has a logical sector of " + std::to_string(info->logicalSectorSize) +
         " bytes, which cannot be read";
}

std::unique_ptr<inputFile> sectorAlignedInput(std::unique_ptr<sectorDevice> device, std::string name,
                                              deviceInfo info) {
  return std::make_unique<alignedInput>(std::move(device), std::move(name), std::move(info));
}

std::string driveOpenError(const std::string& path, const std::string& systemText, bool accessDenied) {
  std::string text = "open " + path + ": " + systemText;
  if (!accessDenied) return text;
  return text + " Reading a drive or volume needs administrator rights: run quarnel from a command "
                "prompt opened with \"Run as administrator\"";
}
