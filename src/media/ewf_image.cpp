#include "media/ewf_image.h"

#include <libewf.h>

#include <mutex>
#include <vector>

#include "base/strings.h"
#include "media/ewf_handle.h"
#include "media/ewf_header.h"
#include "media/ewf_names.h"
#include "media/ewf_set.h"

namespace {

// The program's sectors: hash files and messages count in 512 bytes.
constexpr int64_t kMessageSector = 512;
constexpr size_t kMd5Size = 16;
constexpr size_t kSha1Size = 20;

// The segment files of the image that path is one of, in order.
Error globSegments(const std::string& path, std::vector<std::string>* segments) {
  libewf_error_t* error = nullptr;
  if (ewfGlob(path, segments, &error) != 1) return takeError(error);
  return std::nullopt;
}

// Logical evidence holds files, not the sectors of a disk.
Error refuseLogical(libewf_handle_t* h) {
  uint8_t format = 0;
  uint8_t mediaType = 0;
  libewf_handle_get_format(h, &format, nullptr);
  libewf_handle_get_media_type(h, &mediaType, nullptr);
  // Either sign is enough: one of the logical formats, or a medium declared as single files.
  bool logical = format == LIBEWF_FORMAT_LOGICAL_ENCASE5 || format == LIBEWF_FORMAT_LOGICAL_ENCASE6 ||
                 format == LIBEWF_FORMAT_LOGICAL_ENCASE7 || mediaType == LIBEWF_MEDIA_TYPE_SINGLE_FILES;
  if (logical) return std::string("it holds logical evidence (files), not the image of a disk");
  return std::nullopt;
}

struct ewfFacts {
  int64_t size = 0;
  uint32_t bytesPerSector = 0;
  std::vector<storedDigest> stored;
  std::vector<headerValue> header;
};

void addStored(const char* name, bool present, const uint8_t* hash, size_t size, ewfFacts* facts) {
  if (present) facts->stored.push_back(storedDigest{name, std::vector<uint8_t>(hash, hash + size)});
}

Error readFacts(libewf_handle_t* h, ewfFacts* facts) {
  libewf_error_t* error = nullptr;
  size64_t size = 0;
  if (libewf_handle_get_media_size(h, &size, &error) != 1) return takeError(error);
  if (libewf_handle_get_bytes_per_sector(h, &facts->bytesPerSector, &error) != 1) return takeError(error);
  facts->size = static_cast<int64_t>(size);
  uint8_t md5[kMd5Size];
  uint8_t sha1[kSha1Size];
  addStored("md5", libewf_handle_get_md5_hash(h, md5, kMd5Size, nullptr) == 1, md5, kMd5Size, facts);
  addStored("sha1", libewf_handle_get_sha1_hash(h, sha1, kSha1Size, nullptr) == 1, sha1, kSha1Size, facts);
  facts->header = readHeaderValues(h);
  return std::nullopt;
}

// The bytes [start, end) of a chunk that failed its checksum.
struct badChunk {
  int64_t start = 0;
  int64_t end = 0;
};

class ewfImage : public inputFile {
 public:
  // The handle that served to read the facts becomes the first idle one, so the first read need
  // not open the segments again.
  ewfImage(std::string name, std::vector<std::string> segments, std::unique_ptr<ewfHandle> first, ewfFacts facts)
      : name_(std::move(name)), segments_(std::move(segments)), facts_(std::move(facts)) {
    idle_.push_back(std::move(first));
  }

  Error Close() override {
    std::lock_guard<std::mutex> lock(mu_);
    idle_.clear();
    return std::nullopt;
  }
  const std::string& Name() const override { return name_; }
  readResult Read(std::span<uint8_t> buffer) override;
  readResult ReadAt(int64_t offset, std::span<uint8_t> buffer) override;
  seekResult Seek(int64_t offset, seekFrom whence) override;
  statResult Stat() override { return statResult{fileStatus(facts_.size), std::nullopt}; }
  std::string Describe() override;
  std::vector<storedDigest> StoredDigests() override { return facts_.stored; }
  std::vector<headerValue> HeaderValues() override { return facts_.header; }
  std::vector<std::string> SourceFiles() override { return segments_; }

 private:
  std::unique_ptr<ewfHandle> takeHandle(Error* err);
  void giveBack(std::unique_ptr<ewfHandle> handle);
  readResult readWith(libewf_handle_t* h, int64_t offset, std::span<uint8_t> buffer);
  std::optional<badChunk> firstBadChunk(libewf_handle_t* h, int64_t start, int64_t end);
  readResult failedChunk(int64_t offset, const badChunk& bad);

  std::string name_;
  std::vector<std::string> segments_;
  ewfFacts facts_;
  std::mutex mu_;
  // Handles not in use; a reader on another thread opens one more.
  std::vector<std::unique_ptr<ewfHandle>> idle_;
  int64_t position_ = 0;
};

std::string ewfImage::Describe() {
  return formatString("EWF image of %zu segment file%s, %s to %s, %u bytes per sector", segments_.size(),
                      segments_.size() == 1 ? "" : "s", segments_.front().c_str(), segments_.back().c_str(),
                      facts_.bytesPerSector);
}

// The lock covers the pool alone, so opening segments does not hold up other readers. The pool
// grows to the largest number of reads that ran at once: three overlapping reads leave three
// handles. On failure the result is null and *err is set.
std::unique_ptr<ewfHandle> ewfImage::takeHandle(Error* err) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (!idle_.empty()) {
      std::unique_ptr<ewfHandle> h = std::move(idle_.back());
      idle_.pop_back();
      return h;
    }
  }
  auto h = std::make_unique<ewfHandle>();
  if (Error e = h->open(segments_)) {
    *err = "read " + name_ + ": " + *e;
    return nullptr;
  }
  return h;
}

void ewfImage::giveBack(std::unique_ptr<ewfHandle> handle) {
  std::lock_guard<std::mutex> lock(mu_);
  idle_.push_back(std::move(handle));
}

readResult ewfImage::ReadAt(int64_t offset, std::span<uint8_t> buffer) {
  Error err;
  std::unique_ptr<ewfHandle> h = takeHandle(&err);
  if (!h) return readResult{0, false, err};
  readResult r = readWith(h->get(), offset, buffer);
  // A handle goes back after a failed read too, and its list of checksum errors goes with it.
  giveBack(std::move(h));
  return r;
}

readResult ewfImage::Read(std::span<uint8_t> buffer) {
  readResult r = ReadAt(position_, buffer);
  // Moves by the bytes delivered, so after a checksum failure further on, the position stands at
  // the start of the bad chunk.
  position_ += r.n;
  return r;
}

seekResult ewfImage::Seek(int64_t offset, seekFrom whence) {
  int64_t base = whence == seekFrom::start ? 0 : whence == seekFrom::current ? position_ : facts_.size;
  // A negative target leaves position_ as it was; one past the end is accepted.
  if (base + offset < 0) return seekResult{0, "seek " + name_ + ": Invalid argument"};
  position_ = base + offset;
  return seekResult{position_, {}};
}

// Fills the buffer up to the media's end; the bytes of a chunk whose
// checksum failed are never delivered, nor any after them.
readResult ewfImage::readWith(libewf_handle_t* h, int64_t offset, std::span<uint8_t> buffer) {
  readResult r;
  // libewf may return fewer bytes than asked, so the rest is requested again, up to the media's
  // end.
  while (static_cast<size_t>(r.n) < buffer.size() && offset + r.n < facts_.size) {
    libewf_error_t* error = nullptr;
    size_t want = buffer.size() - static_cast<size_t>(r.n);
    ssize_t got = libewf_handle_read_random(h, buffer.data() + r.n, want, offset + r.n, &error);
    if (got < 0) {
      r.err = "read " + name_ + ": " + takeError(error);
      break;
    }
    // Without this a read that makes no progress would loop forever.
    if (got == 0) break;
    r.n += got;
  }
  // Checked even after a read error, which a bad chunk among the bytes already read then replaces.
  if (std::optional<badChunk> bad = firstBadChunk(h, offset, offset + r.n)) return failedChunk(offset, *bad);
  // Only a short read reports the end: 512 bytes read at offset 512 of a 1024-byte medium fill the
  // buffer, and eof stays false.
  r.eof = !r.err && static_cast<size_t>(r.n) < buffer.size();
  return r;
}

// libewf lists every chunk whose checksum failed on this handle, whether
// this read or an earlier one of the same chunk found it.
std::optional<badChunk> ewfImage::firstBadChunk(libewf_handle_t* h, int64_t start, int64_t end) {
  uint32_t count = 0;
  if (libewf_handle_get_number_of_checksum_errors(h, &count, nullptr) != 1) return std::nullopt;
  std::optional<badChunk> first;
  int64_t sector = facts_.bytesPerSector;
  for (uint32_t i = 0; i < count; i++) {
    uint64_t firstSector = 0;
    uint64_t sectors = 0;
    if (libewf_handle_get_checksum_error(h, i, &firstSector, &sectors, nullptr) != 1) continue;
    // Sectors become bytes: first sector 64 and 64 sectors of 512 bytes give [32768, 65536).
    badChunk bad{static_cast<int64_t>(firstSector) * sector, static_cast<int64_t>(firstSector + sectors) * sector};
    // Both ranges are half-open, so a chunk that merely touches the read at either end does not
    // count.
    if (bad.end <= start || bad.start >= end) continue;
    // Keeps the lowest start, whatever the order of the list.
    if (!first || bad.start < first->start) first = bad;
  }
  return first;
}

// The buffer may already hold bytes of the bad chunk; the returned count stops the caller before
// them. With a bad chunk at [32768, 65536), a read from 0 delivers 32768 bytes and one from 40000
// delivers none.
readResult ewfImage::failedChunk(int64_t offset, const badChunk& bad) {
  int64_t delivered = bad.start > offset ? bad.start - offset : 0;
  long long firstSector = bad.start / kMessageSector;
  // Rounds the end up to whole sectors and steps back to the last one included. The end is cut to
  // the media size: at 60000 bytes the last sector named is 117, not 127.
  long long lastSector = (std::min(bad.end, facts_.size) + kMessageSector - 1) / kMessageSector - 1;
  readResult r{delivered, false,
               formatString("read %s: chunk checksum error in sectors %lld-%lld", name_.c_str(), firstSector,
                            lastSector)};
  // The medium's failure, not the input's: --bad-sectors decides.
  r.unreadable = true;
  return r;
}

}  // namespace

std::unique_ptr<inputFile> openEwfImage(const std::string& path, Error* err) {
  std::vector<std::string> segments;
  auto first = std::make_unique<ewfHandle>();
  Error e = globSegments(path, &segments);
  if (!e) e = openSegmentSet(segments, first.get());
  if (!e) e = refuseLogical(first->get());
  ewfFacts facts;
  if (!e) e = readFacts(first->get(), &facts);
  if (e) {
    *err = "cannot read " + path + " as a disk: " + *e;
    return nullptr;
  }
  return std::make_unique<ewfImage>(path, std::move(segments), std::move(first), std::move(facts));
}

// An error of the check, such as an unreadable file, counts as not EWF.
bool isEwfFile(const std::string& path) { return ewfCheckSignature(path) == 1; }
