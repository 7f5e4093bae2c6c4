// Positioned reads of an opened file from several threads at once: both
// reads are under way at the same time (each waits inside its read until
// the other has started, or fails after a generous limit), deliver the
// bytes at their offsets and leave the sequential position where it was.
// On Windows each goes through a handle of its own: reads through one
// synchronous handle would be done one after the other by the system.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "base/file_system.h"
#include "base/read_hook.h"
#include "testing/sample_digests.h"
#include "testing/scratch_dir.h"

namespace {

constexpr size_t kPart = 256 * 1024;

// Lets a read go on only once `count` reads have started.
class readBarrier {
 public:
  explicit readBarrier(size_t count) : count_(count) {}
  void arrive(uintptr_t handle) {
    std::unique_lock<std::mutex> lock(mu_);
    handles_.push_back(handle);
    all_.notify_all();
    if (!all_.wait_for(lock, std::chrono::seconds(60), [this] { return handles_.size() >= count_; })) {
      timedOut_ = true;
    }
  }
  bool timedOut() const { return timedOut_; }
  const std::vector<uintptr_t>& handles() const { return handles_; }

 private:
  std::mutex mu_;
  std::condition_variable all_;
  size_t count_;
  std::vector<uintptr_t> handles_;
  bool timedOut_ = false;
};

TEST(ParallelReads, TwoReadersReadAtTheSameTime) {
  scratchDir dir;
  const std::string data = sampleBytes(3 * kPart);
  Error err;
  std::unique_ptr<inputFile> file = platform::openInput(dir.write("img.dd", data), &err);
  ASSERT_FALSE(err) << *err;
  std::vector<uint8_t> first(100);
  ASSERT_EQ(file->Read(first).n, 100);

  readBarrier barrier(2);
  platform::setPositionedReadHookForTesting([&](uintptr_t h) { barrier.arrive(h); });
  std::vector<std::vector<uint8_t>> parts(2, std::vector<uint8_t>(kPart));
  std::vector<readResult> results(2);
  {
    std::vector<std::jthread> readers;
    for (size_t i = 0; i < 2; i++) {
      readers.emplace_back([&, i] { results[i] = file->ReadAt(static_cast<int64_t>((i + 1) * kPart), parts[i]); });
    }
  }
  platform::setPositionedReadHookForTesting(nullptr);

  EXPECT_FALSE(barrier.timedOut()) << "the second read did not start while the first was under way";
  for (size_t i = 0; i < 2; i++) {
    ASSERT_FALSE(results[i].err) << *results[i].err;
    EXPECT_EQ(std::string(parts[i].begin(), parts[i].end()), data.substr((i + 1) * kPart, kPart)) << i;
  }
#ifdef _WIN32
  ASSERT_EQ(barrier.handles().size(), 2u);
  EXPECT_NE(barrier.handles()[0], barrier.handles()[1]) << "both reads went through one handle";
#endif
  std::vector<uint8_t> next(100);
  ASSERT_EQ(file->Read(next).n, 100);
  EXPECT_EQ(std::string(next.begin(), next.end()), data.substr(100, 100)) << "the sequential position moved";
}

}  // namespace
