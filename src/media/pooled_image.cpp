#include "media/pooled_image.h"

#include <algorithm>
#include <mutex>
#include <thread>

#include "base/strings.h"

namespace {

class pooledImage : public inputFile {
 public:
  pooledImage(std::string name, imageFacts facts, std::unique_ptr<imageHandle> first, handleOpener openMore)
      : name_(std::move(name)), facts_(std::move(facts)), openMore_(std::move(openMore)) {
    idle_.push_back(idleHandle{std::move(first), -1, {}});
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
  bool ReadingSetsThePace() override { return facts_.readingSetsThePace; }

 private:
  // A handle not in use, with where its last read ended and the thread
  // that read with it last: the library's caches (a decoded page, a
  // block's table) hold what that read touched.
  struct idleHandle {
    std::unique_ptr<imageHandle> handle;
    int64_t end;
    std::thread::id user;
  };

  std::unique_ptr<imageHandle> takeHandle(int64_t offset, Error* err);
  void giveBack(std::unique_ptr<imageHandle> handle, int64_t end);
  readResult readWith(imageHandle& h, int64_t offset, std::span<uint8_t> buffer);

  std::string name_;
  imageFacts facts_;
  handleOpener openMore_;
  std::mutex mu_;
  std::vector<idleHandle> idle_;
  int64_t position_ = 0;
};

// The idle handle whose last read ended at offset (a reader going on
// through its range), else the one this thread used last (a worker's
// other ranges), else the one given back last.
std::unique_ptr<imageHandle> pooledImage::takeHandle(int64_t offset, Error* err) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (!idle_.empty()) {
      auto pick = std::find_if(idle_.begin(), idle_.end(), [offset](const idleHandle& h) { return h.end == offset; });
      if (pick == idle_.end()) {
        std::thread::id self = std::this_thread::get_id();
        pick = std::find_if(idle_.begin(), idle_.end(), [self](const idleHandle& h) { return h.user == self; });
      }
      if (pick == idle_.end()) pick = idle_.end() - 1;
      std::unique_ptr<imageHandle> h = std::move(pick->handle);
      idle_.erase(pick);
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

void pooledImage::giveBack(std::unique_ptr<imageHandle> handle, int64_t end) {
  std::lock_guard<std::mutex> lock(mu_);
  idle_.push_back(idleHandle{std::move(handle), end, std::this_thread::get_id()});
}

readResult pooledImage::ReadAt(int64_t offset, std::span<uint8_t> buffer) {
  Error err;
  std::unique_ptr<imageHandle> h = takeHandle(offset, &err);
  if (!h) return readResult{0, false, err};
  readResult r = readWith(*h, offset, buffer);
  giveBack(std::move(h), offset + r.n);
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
