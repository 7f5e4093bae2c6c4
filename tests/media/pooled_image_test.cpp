#include "media/pooled_image.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace {

// A handle over bytes that holds only the first `held` of them, as a cut
// container does; onRead runs inside each read, while the handle is taken.
class fakeHandle : public imageHandle {
 public:
  fakeHandle(std::string bytes, size_t held) : bytes_(std::move(bytes)), held_(held) {}
  Error readAt(int64_t offset, std::span<uint8_t> buffer, int64_t* got) override {
    if (onRead) onRead();
    if (offset >= static_cast<int64_t>(held_)) return std::nullopt;  // *got stays 0
    size_t n = std::min(buffer.size(), held_ - static_cast<size_t>(offset));
    n = std::min<size_t>(n, 3);  // short reads: the image asks again
    std::copy_n(bytes_.begin() + offset, n, buffer.begin());
    *got = static_cast<int64_t>(n);
    return std::nullopt;
  }
  std::function<void()> onRead;

 private:
  std::string bytes_;
  size_t held_;
};

std::unique_ptr<inputFile> image(const std::string& bytes, size_t held, handleOpener more = nullptr,
                                 std::function<void()> onRead = nullptr) {
  auto first = std::make_unique<fakeHandle>(bytes, held);
  first->onRead = std::move(onRead);
  if (!more) more = [](Error* err) -> std::unique_ptr<imageHandle> {
    *err = "no more handles";
    return nullptr;
  };
  return makePooledImage("d.qcow2", imageFacts{static_cast<int64_t>(bytes.size()), "QCOW2 image", {"d.qcow2"}},
                         std::move(first), std::move(more));
}

TEST(PooledImage, ReadsFillTheBufferUpToTheMediaSize) {
  std::unique_ptr<inputFile> f = image("0123456789", 10);
  std::vector<uint8_t> buffer(8);
  readResult r = f->ReadAt(4, buffer);
  EXPECT_EQ(r.n, 6);
  EXPECT_TRUE(r.eof);
  EXPECT_FALSE(r.err);
  EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 6), "456789");
  r = f->ReadAt(0, buffer);
  EXPECT_EQ(r.n, 8);
  EXPECT_FALSE(r.eof);
  EXPECT_EQ(f->Stat().status.size, 10);
}

TEST(PooledImage, AContainerThatEndsBeforeItsMediaSizeIsAnError) {
  std::unique_ptr<inputFile> f = image("0123456789", 7);
  std::vector<uint8_t> buffer(10);
  readResult r = f->ReadAt(0, buffer);
  EXPECT_EQ(r.n, 7);
  EXPECT_EQ(r.err, "read d.qcow2: the container ends at byte 7 of its media size 10");
  EXPECT_FALSE(r.unreadable);
}

// A reader that finds every handle taken opens one of its own; one that
// cannot is a read error naming the image.
TEST(PooledImage, AReaderWhileTheHandleIsTakenOpensAnother) {
  int opened = 0;
  inputFile* self = nullptr;
  readResult inner;
  bool nested = false;
  handleOpener more = [&opened](Error*) -> std::unique_ptr<imageHandle> {
    opened++;
    return std::make_unique<fakeHandle>("abcdefghij", 10);
  };
  std::unique_ptr<inputFile> f = image("0123456789", 10, more, [&] {
    if (nested) return;
    nested = true;
    std::vector<uint8_t> b(2);
    inner = self->ReadAt(0, b);
  });
  self = f.get();
  std::vector<uint8_t> buffer(2);
  EXPECT_EQ(f->ReadAt(0, buffer).n, 2);
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(inner.n, 2);

  std::unique_ptr<inputFile> g = image("0123456789", 10, nullptr, [&] { inner = self->ReadAt(0, buffer); });
  self = g.get();
  std::vector<uint8_t> other(2);
  g->ReadAt(0, other);
  EXPECT_EQ(inner.err, "read d.qcow2: no more handles");
}

// A handle that says which it is in every byte it reads and counts its
// reads, for the choice of handle.
class namedHandle : public imageHandle {
 public:
  namedHandle(char name, std::function<void()> onRead) : name_(name), onRead_(std::move(onRead)) {}
  Error readAt(int64_t, std::span<uint8_t> buffer, int64_t* got) override {
    if (onRead_) onRead_();
    std::fill(buffer.begin(), buffer.end(), static_cast<uint8_t>(name_));
    *got = static_cast<int64_t>(buffer.size());
    return std::nullopt;
  }

 private:
  char name_;
  std::function<void()> onRead_;
};

// A reader going on where a handle's last read ended gets that handle back
// (its library cache holds the page or block it is in), whichever handle
// was given back last; a read elsewhere takes the handle its thread
// used last, else the one given back last.
TEST(PooledImage, AReaderGoingOnGetsTheHandleThatReadBeforeIt) {
  inputFile* self = nullptr;
  bool nested = false;
  handleOpener more = [](Error*) -> std::unique_ptr<imageHandle> { return std::make_unique<namedHandle>('b', nullptr); };
  // a reads 0..4 and, while it is taken, b is opened for 100..104.
  auto first = std::make_unique<namedHandle>('a', [&] {
    if (nested) return;
    nested = true;
    std::vector<uint8_t> b(4);
    EXPECT_EQ(self->ReadAt(100, b).n, 4);
  });
  std::unique_ptr<inputFile> f = makePooledImage(
      "d.aff", imageFacts{1000, "AFF image", {"d.aff"}, true}, std::move(first), std::move(more));
  self = f.get();
  auto servedBy = [&f](int64_t offset) {
    std::vector<uint8_t> buffer(4);
    f->ReadAt(offset, buffer);
    return static_cast<char>(buffer[0]);
  };
  EXPECT_EQ(servedBy(0), 'a');
  // Idle now: b (ended at 104), then a (ended at 4), given back last.
  EXPECT_EQ(servedBy(104), 'b');
  EXPECT_EQ(servedBy(4), 'a');
  EXPECT_EQ(servedBy(108), 'b');
  EXPECT_EQ(servedBy(112), 'b');
  EXPECT_EQ(servedBy(8), 'a');
  char other = 0;
  std::thread([&] { other = servedBy(500); }).join();
  EXPECT_EQ(other, 'a') << "no handle goes on at 500 and no handle is the thread's: the last given back";
  EXPECT_EQ(servedBy(900), 'b') << "a went to the other thread last: this thread's handle is b";
  EXPECT_TRUE(f->ReadingSetsThePace());
}

TEST(ErrorCause, TheFirstLineOfTheBacktraceWithoutItsStop) {
  EXPECT_EQ(errorCause("lib_a: unsupported flags: 0x8.\nlib_b: unable to read header.\nlib_c: unable to open."),
            "lib_a: unsupported flags: 0x8");
  EXPECT_EQ(errorCause("lib_c: unable to open file: d.qcow2."), "lib_c: unable to open file: d.qcow2");
  EXPECT_EQ(errorCause(""), "unknown error");
}

}  // namespace
