#include "media/pooled_image.h"

#include <algorithm>
#include <mutex>

#include "base/strings.h"

namespace {

class pooledImage : public inputFile {
 public:
  pooledImage(std::string name, imageFacts facts, std::unique_ptr<imageHandle> first, handleOpener openMore)
      : name_(std::move(name)), facts_(std::move(facts)), openMore_(std::move(openMore)) {
    idle_.push_back(std::move(first));
  }

  Error Close() override {
    std::lock_guard<std::mutex> lock(mu_);
    idle_.clear();
    return std::nullopt;
  }
  const std::string& Name() const override { return name_; }
  readResult Read(std::span<uint8_t> buffer) override {
    readResult r = ReadAt(position_, buffer);
    position_ += r.n;
    return r;
  }
  readResult ReadAt(int64_t offset, std::span<uint8_t> buffer) override;
  seekResult Seek(int64_t offset, seekFrom whence) override;
  statResult Stat() override { return statResult{fileStatus(facts_.size), std::nullopt}; }
  std::string Describe() override { return facts_.description; }
  std::vector<std::string> SourceFiles() override { return facts_.sourceFiles; }

 private:
  std::unique_ptr<imageHandle> takeHandle(Error* err);
  void giveBack(std::unique_ptr<imageHandle> handle);
  readResult readWith(imageHandle& h, int64_t offset, std::span<uint8_t> buffer);

  std::string name_;
  imageFacts facts_;
  handleOpener openMore_;
  std::mutex mu_;
  std::vector<std::unique_ptr<imageHandle>> idle_;
  int64_t position_ = 0;
};

std::unique_ptr<imageHandle> pooledImage::takeHandle(Error* err) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (!idle_.empty()) {
      std::unique_ptr<imageHandle> h = std::move(idle_.back());
      idle_.pop_back();
      return h;
    }
  }
  // One open at a time: a library's open may set up state of its own
  // (afflib's digests, a code page) that no one made safe to share; a cost
  // paid once per worker.
  static std::mutex opening;
  std::lock_guard<std::mutex> lock(opening);
  Error e;
  std::unique_ptr<imageHandle> h = openMore_(&e);
  if (!h) *err = "read " + name_ + ": " + e.value_or("cannot open another handle");
  return h;
}

void pooledImage::giveBack(std::unique_ptr<imageHandle> handle) {
  std::lock_guard<std::mutex> lock(mu_);
  idle_.push_back(std::move(handle));
}

readResult pooledImage::ReadAt(int64_t offset, std::span<uint8_t> buffer) {
  Error err;
  std::unique_ptr<imageHandle> h = takeHandle(&err);
  if (!h) return readResult{0, false, err};
  readResult r = readWith(*h, offset, buffer);
  giveBack(std::move(h));
  return r;
}

seekResult pooledImage::Seek(int64_t offset, seekFrom whence) {
  int64_t base = whence == seekFrom::start ? 0 : whence == seekFrom::current ? position_ : facts_.size;
  if (base + offset < 0) return seekResult{0, "seek " + name_ + ": Invalid argument"};
  position_ = base + offset;
  return seekResult{position_, {}};
}

// Fills the buffer up to the media's end. The container holding fewer
// bytes than its media size is a damaged container, not the disk's end.
readResult pooledImage::readWith(imageHandle& h, int64_t offset, std::span<uint8_t> buffer) {
  readResult r;
  int64_t end = std::min<int64_t>(facts_.size, offset + static_cast<int64_t>(buffer.size()));
  while (offset + r.n < end) {
    int64_t got = 0;
    std::span<uint8_t> rest = buffer.subspan(static_cast<size_t>(r.n), static_cast<size_t>(end - offset - r.n));
    if (Error e = h.readAt(offset + r.n, rest, &got)) {
      r.err = "read " + name_ + ": " + *e;
      return r;
    }
    if (got == 0) {
      r.err = formatString("read %s: the container ends at byte %lld of its media size %lld", name_.c_str(),
                           static_cast<long long>(offset + r.n), static_cast<long long>(facts_.size));
      return r;
    }
    r.n += got;
  }
  r.eof = static_cast<size_t>(r.n) < buffer.size();
  return r;
}

}  // namespace

std::unique_ptr<inputFile> makePooledImage(std::string name, imageFacts facts, std::unique_ptr<imageHandle> first,
                                           handleOpener openMore) {
  return std::make_unique<pooledImage>(std::move(name), std::move(facts), std::move(first), std::move(openMore));
}

std::string errorCause(const std::string& backtrace) {
  std::string line = backtrace.substr(0, backtrace.find('\n'));
  while (!line.empty() && (line.back() == '\r' || line.back() == '.' || line.back() == ' ')) line.pop_back();
  return line.empty() ? "unknown error" : line;
}
