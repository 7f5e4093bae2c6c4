#include "media/aff_image.h"

#include <afflib/afflib.h>
#include <fcntl.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "base/environment.h"
#include "base/strings.h"
#include "media/aff_names.h"
#include "media/pooled_image.h"

namespace {

// afflib keeps up to this many decoded pages per open file (32 unless the
// environment says otherwise), each of the image's page size, 16 MiB as
// affconvert writes them: 512 MiB per reader. Each reader goes on through
// one range at a time, so it needs the page it is in and, where a read
// crosses a page's end, the next one. An examiner's own setting stands.
constexpr const char* kCachePages = "2";

void boundPageCache() {
  static std::once_flag once;
  std::call_once(once, [] { platform::setEnvironmentDefault("AFFLIB_CACHE_PAGES", kCachePages); });
}

// One open AFF file. afflib keeps one current page and position per file:
// every reader takes a file of its own.
class affHandle : public imageHandle {
 public:
  ~affHandle() override {
    if (af_) af_close(af_);
  }
  Error open(const std::string& path);
  Error readAt(int64_t offset, std::span<uint8_t> buffer, int64_t* got) override;
  AFFILE* get() const { return af_; }

 private:
  AFFILE* af_ = nullptr;
};

Error affHandle::open(const std::string& path) {
  boundPageCache();
  std::string name;
  if (Error e = affLibraryName(path, &name)) return e;
  errno = 0;
  af_ = af_open(name.c_str(), O_RDONLY, 0);
  if (!af_) return std::string(errno ? std::strerror(errno) : "afflib cannot open it");
  if (af_identify(af_) != AF_IDENTIFY_AFF) return std::string("afflib does not open it as an AFF file");
  if (af_has_encrypted_segments(af_) || af_cannot_decrypt(af_)) {
    return std::string("it is encrypted, and quarnel takes no passphrase to read it");
  }
  return std::nullopt;
}

Error affHandle::readAt(int64_t offset, std::span<uint8_t> buffer, int64_t* got) {
  if (af_seek(af_, offset, SEEK_SET) != static_cast<uint64_t>(offset)) return std::string("seek failed");
  errno = 0;
  ssize_t n = af_read(af_, buffer.data(), static_cast<ssize_t>(buffer.size()));
  if (n < 0) {
    return formatString("afflib cannot read the page at byte %lld%s%s", static_cast<long long>(offset),
                        errno ? ": " : "", errno ? std::strerror(errno) : "");
  }
  *got = n;
  return std::nullopt;
}

std::string describe(AFFILE* af, const std::string& path) {
  uint32_t sectorSize = 0;
  if (af_get_seg(af, AF_SECTORSIZE, &sectorSize, nullptr, nullptr) != 0) sectorSize = 0;
  return formatString("AFF image, %s, pages of %d bytes, %u bytes per sector", path.c_str(), af_get_pagesize(af),
                      sectorSize);
}

}  // namespace

std::unique_ptr<inputFile> openAffImage(const std::string& path, Error* err) {
  auto first = std::make_unique<affHandle>();
  Error e = first->open(path);
  int64_t size = e ? 0 : af_get_imagesize(first->get());
  if (!e && size < 0) e = "afflib finds no image size in it";
  if (e) {
    *err = "cannot read " + path + " as a disk: " + *e;
    return nullptr;
  }
  imageFacts facts{size, describe(first->get(), path), {path}, true};
  handleOpener more = [path](Error* openErr) -> std::unique_ptr<imageHandle> {
    auto h = std::make_unique<affHandle>();
    if (Error e = h->open(path)) {
      *openErr = e;
      return nullptr;
    }
    return h;
  };
  return makePooledImage(path, std::move(facts), std::move(first), std::move(more));
}
