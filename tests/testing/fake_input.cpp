#include "testing/fake_input.h"

#include <algorithm>
#include <utility>

namespace {

constexpr int64_t kBadSectorBytes = 512;

// Depends on the offset alone, so a patterned file needs no storage and patternBytes can give the
// expected bytes of a range.
uint8_t pattern(int64_t offset) {
  uint64_t x = static_cast<uint64_t>(offset) * 0x9E3779B97F4A7C15ull;
  return static_cast<uint8_t>((x >> 56) ^ (x >> 29) ^ static_cast<uint64_t>(offset));
}

}  // namespace

fakeInput::fakeInput(std::string name, std::string bytes)
    : name_(std::move(name)), bytes_(std::move(bytes)), size_(static_cast<int64_t>(bytes_.size())) {}

fakeInput fakeInput::patterned(std::string name, int64_t size) {
  fakeInput f(std::move(name), "");
  f.patterned_ = true;
  f.size_ = size;
  return f;
}

std::vector<uint8_t> fakeInput::patternBytes(int64_t start, int64_t length) {
  std::vector<uint8_t> out(static_cast<size_t>(length));
  for (int64_t i = 0; i < length; i++) out[static_cast<size_t>(i)] = pattern(start + i);
  return out;
}

fakeInput& fakeInput::shortReadAt(int64_t at) { return add({at, faultKind::shortRead, "", 0}); }

fakeInput& fakeInput::endAt(int64_t at) { return add({at, faultKind::endOfFile, "", 0}); }

fakeInput& fakeInput::errorAt(int64_t at, std::string text, int times) {
  // Read stops at the fault with pos_ equal to at, so the next Read meets the next copy. With
  // errorAt(10, text, 3), a read of 20 bytes from 0 delivers 10 and fails, and the two reads after
  // it fail with no bytes.
  for (int i = 0; i < times; i++) add({at, faultKind::error, text, 0});
  return *this;
}

fakeInput& fakeInput::sizeChangeAt(int64_t at, int64_t newSize) {
  return add({at, faultKind::sizeChange, "", newSize});
}

fakeInput& fakeInput::readsAtMost(int64_t n) {
  maxRead_ = n;
  return *this;
}

fakeInput& fakeInput::statusIs(fileStatus status) {
  // This moves the end for reads and seeks as well as for Stat; where it lies beyond bytes_,
  // byteAt fills in zeros.
  size_ = status.size;
  isDir_ = status.isDir;
  return *this;
}

fakeInput& fakeInput::statFails(std::string text) {
  statErr_ = std::move(text);
  return *this;
}

fakeInput& fakeInput::statSizeIs(int64_t size) {
  statSize_ = size;
  return *this;
}

fakeInput& fakeInput::add(fault f) {
  script_.push_back(std::move(f));
  return *this;
}

fakeInput& fakeInput::vanishesAt(int64_t at, std::string text) {
  std::lock_guard<std::mutex> lock(mu_.mu);
  vanishAt_ = at;
  vanishText_ = std::move(text);
  return *this;
}

// Called with the lock held; true from the read on that makes the drive go.
bool fakeInput::goneAt(int64_t offset) {
  if (!vanished_ && vanishAt_ >= 0 && offset >= vanishAt_) {
    vanished_ = true;
    if (vanishText_.empty()) size_ = 0;
  }
  return vanished_ && !vanishText_.empty();
}

readResult fakeInput::goneRead() {
  readResult r;
  r.err = vanishText_;
  return r;
}

readResult fakeInput::Read(std::span<uint8_t> buffer) {
  int64_t offered = std::min(static_cast<int64_t>(buffer.size()), maxRead_);
  reads_.push_back({pos_, static_cast<int64_t>(buffer.size())});
  {
    std::lock_guard<std::mutex> lock(mu_.mu);
    if (goneAt(pos_)) return goneRead();
  }
  if (reaches(offered)) return fire(buffer);
  readResult r;
  int64_t n = std::clamp<int64_t>(size_ - pos_, 0, offered);
  int64_t bad = firstBadByte(pos_, n);
  if (bad >= 0) {
    r.n = deliver(buffer, bad - pos_);
    r.err = unreadableText();
    r.unreadable = true;
    return r;
  }
  if (n == 0 && offered > 0) r.eof = true;
  r.n = deliver(buffer, n);
  return r;
}

// The first byte of [start, start + length) in a sector that fails this
// read, or -1; the failure is counted against that sector.
int64_t fakeInput::firstBadByte(int64_t start, int64_t length) {
  std::lock_guard<std::mutex> lock(mu_.mu);
  return firstBadByteLocked(start, length);
}

// The caller must hold mu_, as ReadAt already does: one thread cannot lock a std::mutex twice.
// With sector 3 bad, a read of 1000 bytes from 1000 searches from sector 1, finds 3 and returns
// 1536, so 536 bytes are delivered. A read that starts at 1600 gets 1600 back and delivers none.
// Only the first bad sector reached is charged.
int64_t fakeInput::firstBadByteLocked(int64_t start, int64_t length) {
  if (length <= 0) return -1;
  auto it = bad_.lower_bound(start / kBadSectorBytes);
  if (it == bad_.end() || it->first * kBadSectorBytes >= start + length) return -1;
  int64_t sector = it->first;
  // kSticky is negative and so is not counted down; the last transient failure erases the entry,
  // hence the copy of the sector number taken first.
  if (it->second > 0 && --it->second == 0) bad_.erase(it);
  failedReads_++;
  return std::max(start, sector * kBadSectorBytes);
}

fakeInput& fakeInput::badSectors(int64_t first, int64_t last, int failures) {
  std::lock_guard<std::mutex> lock(mu_.mu);
  for (int64_t s = first; s <= last; s++) bad_[s] = failures;
  return *this;
}

fakeInput& fakeInput::logicalSector(int64_t bytes) {
  logicalSector_ = bytes;
  return *this;
}

int fakeInput::failedReads() {
  std::lock_guard<std::mutex> lock(mu_.mu);
  return failedReads_;
}

std::vector<readCall> fakeInput::readsAt() {
  std::lock_guard<std::mutex> lock(mu_.mu);
  return readsAt_;
}

fakeInput& fakeInput::holdReadsAt(int64_t offset) {
  std::lock_guard<std::mutex> lock(mu_.mu);
  holdAt_ = offset;
  return *this;
}

void fakeInput::release() {
  std::lock_guard<std::mutex> lock(mu_.mu);
  released_ = true;
  mu_.changed.notify_all();
}

void fakeInput::awaitReadsAt(const std::set<int64_t>& offsets) {
  std::unique_lock<std::mutex> lock(mu_.mu);
  mu_.changed.wait(lock, [&] {
    std::set<int64_t> started;
    for (const readCall& c : readsAt_) started.insert(c.offset);
    return std::includes(started.begin(), started.end(), offsets.begin(), offsets.end());
  });
}

std::set<int64_t> fakeInput::readsStarted() {
  std::lock_guard<std::mutex> lock(mu_.mu);
  std::set<int64_t> started;
  for (const readCall& c : readsAt_) started.insert(c.offset);
  return started;
}

int fakeInput::misalignedReads() {
  std::lock_guard<std::mutex> lock(mu_.mu);
  return misaligned_;
}

deviceInfo fakeInput::Device() {
  if (logicalSector_ == 0) return {};
  return deviceInfo{deviceKind::blockDevice, size_, logicalSector_, ""};
}

bool fakeInput::reaches(int64_t offered) const {
  // The upper bound is inclusive: from 0 with 10 bytes offered, a fault at 10 fires along with a
  // full read. Only the front is checked, so a fault behind pos_ holds back those after it until a
  // seek returns.
  return !script_.empty() && pos_ <= script_.front().at && script_.front().at <= pos_ + offered;
}

readResult fakeInput::fire(std::span<uint8_t> buffer) {
  fault f = std::move(script_.front());
  script_.pop_front();
  readResult r;
  r.n = deliver(buffer, std::min(f.at, size_) - pos_);
  if (f.kind == faultKind::endOfFile) {
    size_ = f.at;
    r.eof = true;
  }
  if (f.kind == faultKind::error) r.err = f.text;
  if (f.kind == faultKind::sizeChange) size_ = f.newSize;
  return r;
}

int64_t fakeInput::deliver(std::span<uint8_t> buffer, int64_t n) {
  n = std::max<int64_t>(n, 0);
  for (int64_t i = 0; i < n; i++) buffer[static_cast<size_t>(i)] = byteAt(pos_ + i);
  pos_ += n;
  return n;
}

uint8_t fakeInput::byteAt(int64_t offset) const {
  if (patterned_) return pattern(offset);
  return offset < static_cast<int64_t>(bytes_.size()) ? static_cast<uint8_t>(bytes_[static_cast<size_t>(offset)])
                                                      : 0;
}

seekResult fakeInput::Seek(int64_t offset, seekFrom whence) {
  seeks_.push_back({offset, static_cast<int>(whence)});
  seekResult r;
  int64_t base = whence == seekFrom::start ? 0 : whence == seekFrom::current ? pos_ : size_;
  // A refused seek is still logged and leaves pos_ alone; a position past the end is accepted, and
  // reading there finds no bytes left.
  if (base + offset < 0) {
    r.err = "seek " + name_ + ": invalid argument";
    return r;
  }
  pos_ = base + offset;
  r.offset = pos_;
  return r;
}

// A positioned read does not come up short: a short-read fault is dropped.
readResult fakeInput::ReadAt(int64_t offset, std::span<uint8_t> buffer) {
  std::unique_lock<std::mutex> lock(mu_.mu);
  auto offered = static_cast<int64_t>(buffer.size());
  reads_.push_back({offset, offered});
  readsAt_.push_back({offset, offered});
  if (logicalSector_ > 0 && (offset % logicalSector_ != 0 || offered % logicalSector_ != 0 ||
                             reinterpret_cast<uintptr_t>(buffer.data()) % static_cast<uintptr_t>(logicalSector_) != 0)) {
    misaligned_++;
  }
  mu_.changed.notify_all();
  if (offset == holdAt_) mu_.changed.wait(lock, [this] { return released_; });
  if (goneAt(offset)) return goneRead();
  while (!script_.empty() && offset <= script_.front().at && script_.front().at < offset + offered) {
    if (script_.front().kind != faultKind::shortRead) return fireAt(offset, buffer);
    script_.pop_front();
  }
  readResult r;
  int64_t n = std::clamp<int64_t>(size_ - offset, 0, offered);
  int64_t bad = firstBadByteLocked(offset, n);
  if (bad >= 0) {
    n = bad - offset;
    r.err = unreadableText();
    r.unreadable = true;
  }
  r.eof = !r.err && n < offered;
  for (int64_t i = 0; i < n; i++) buffer[static_cast<size_t>(i)] = byteAt(offset + i);
  r.n = n;
  return r;
}

readResult fakeInput::fireAt(int64_t offset, std::span<uint8_t> buffer) {
  fault f = std::move(script_.front());
  script_.pop_front();
  if (f.kind == faultKind::endOfFile) size_ = f.at;
  if (f.kind == faultKind::sizeChange) size_ = f.newSize;
  // An error cuts at its own offset; for the other kinds size_ is already updated, so the new end
  // decides.
  int64_t end = f.kind == faultKind::error ? f.at : size_;
  readResult r;
  r.n = std::clamp<int64_t>(end - offset, 0, static_cast<int64_t>(buffer.size()));
  for (int64_t i = 0; i < r.n; i++) buffer[static_cast<size_t>(i)] = byteAt(offset + i);
  r.eof = !f.text.empty() ? false : r.n < static_cast<int64_t>(buffer.size());
  if (f.kind == faultKind::error) r.err = f.text;
  return r;
}

statResult fakeInput::Stat() {
  std::lock_guard<std::mutex> lock(mu_.mu);
  ++statCalls_;
  statResult r;
  r.status.size = statSize_ >= 0 ? statSize_ : size_;
  r.status.isDir = isDir_;
  r.err = statErr_;
  return r;
}

namespace {

// The code under test owns this wrapper while the test keeps the fake: destroying it leaves the
// fake and its logs intact, but the fake must outlive it.
class borrowedInput : public inputFile {
 public:
  explicit borrowedInput(fakeInput& file) : file_(file) {}
  Error Close() override { return file_.Close(); }
  const std::string& Name() const override { return file_.Name(); }
  readResult Read(std::span<uint8_t> buffer) override { return file_.Read(buffer); }
  seekResult Seek(int64_t offset, seekFrom whence) override { return file_.Seek(offset, whence); }
  statResult Stat() override { return file_.Stat(); }
  readResult ReadAt(int64_t offset, std::span<uint8_t> buffer) override { return file_.ReadAt(offset, buffer); }
  deviceInfo Device() override { return file_.Device(); }

 private:
  fakeInput& file_;
};

}  // namespace

std::unique_ptr<inputFile> handOver(fakeInput& file) { return std::make_unique<borrowedInput>(file); }
