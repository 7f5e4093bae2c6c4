#include "imaging/write_behind.h"

#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace {


class behindWriter : public imageWriter {
 public:
  behindWriter(std::unique_ptr<imageWriter> inner, int64_t budget)
      : inner_(std::move(inner)), budget_(budget), thread_([this] { run(); }) {}

  ~behindWriter() override {
    {
      std::lock_guard<std::mutex> lock(mu_);
      stop_ = true;
    }
    toWrite_.notify_all();
    thread_.join();
  }

  Error WriteAt(int64_t offset, std::span<const uint8_t> bytes) override {
    auto n = static_cast<int64_t>(bytes.size());
    std::vector<uint8_t> copy;
    {
      std::unique_lock<std::mutex> lock(mu_);
      waiting_++;
      toPut_.wait(lock, [&] { return failure_ || queued_ == 0 || queued_ + n <= budget_; });
      waiting_--;
      if (failure_) return failure_;
      queued_ += n;
      if (!spare_.empty()) {
        copy = std::move(spare_.back());
        spare_.pop_back();
        spareBytes_ -= static_cast<int64_t>(copy.capacity());
      }
    }
    copy.assign(bytes.begin(), bytes.end());
    {
      std::lock_guard<std::mutex> lock(mu_);
      queue_.push_back({offset, std::move(copy)});
      if (!idle_) return std::nullopt;
    }
    toWrite_.notify_one();
    return std::nullopt;
  }

  Error RecordUnreadable(int64_t firstSector, int64_t sectors) override {
    if (Error err = drain()) return err;
    return inner_->RecordUnreadable(firstSector, sectors);
  }
  Error StoreDigests(const std::vector<storedDigest>& digests) override {
    if (Error err = drain()) return err;
    return inner_->StoreDigests(digests);
  }
  Error Finish() override {
    if (Error err = drain()) return err;
    return inner_->Finish();
  }
  std::vector<std::string> Files() const override { return inner_->Files(); }
  std::vector<std::string> WorkingFiles() const override { return inner_->WorkingFiles(); }

 private:
  struct piece {
    int64_t offset;
    std::vector<uint8_t> bytes;
  };

  // Every byte put so far written, or the first failure.
  Error drain() {
    std::unique_lock<std::mutex> lock(mu_);
    toPut_.wait(lock, [this] { return queued_ == 0 || failure_; });
    return failure_;
  }

  // Takes every piece queued at once; the room of each piece written is
  // given back at once, so that the callers fill the queue while the
  // thread writes, woken when a quarter of it is free.
  void run() {
    std::unique_lock<std::mutex> lock(mu_);
    for (;;) {
      idle_ = true;
      toWrite_.wait(lock, [this] { return stop_ || !queue_.empty(); });
      idle_ = false;
      if (queue_.empty()) return;
      std::deque<piece> batch;
      batch.swap(queue_);
      int64_t freed = 0;
      for (piece& p : batch) {
        bool skip = failure_ || stop_;
        lock.unlock();
        Error err = skip ? std::nullopt : inner_->WriteAt(p.offset, p.bytes);
        lock.lock();
        if (err && !failure_) failure_ = err;
        auto n = static_cast<int64_t>(p.bytes.size());
        queued_ -= n;
        freed += n;
        keepSpare(std::move(p.bytes));
        if (failure_ || (waiting_ > 0 && freed >= budget_ / 4)) {
          toPut_.notify_all();
          freed = 0;
        }
      }
      toPut_.notify_all();
    }
  }

  // Buffers kept for reuse, within the budget: a run gives pieces of one
  // size, mostly.
  void keepSpare(std::vector<uint8_t>&& bytes) {
    auto kept = static_cast<int64_t>(bytes.capacity());
    if (spareBytes_ + kept > budget_) return;
    spareBytes_ += kept;
    spare_.push_back(std::move(bytes));
  }

  std::unique_ptr<imageWriter> inner_;
  const int64_t budget_;
  std::mutex mu_;  // guards everything below
  std::condition_variable toPut_;    // callers: room in the queue, a failure, or the queue empty
  std::condition_variable toWrite_;  // the thread: a piece queued, or the end
  std::deque<piece> queue_;
  std::vector<std::vector<uint8_t>> spare_;
  int64_t queued_ = 0;  // bytes put and not yet written (or dropped)
  int64_t spareBytes_ = 0;
  Error failure_;
  bool stop_ = false;
  bool idle_ = false;  // the thread waits for a piece
  int waiting_ = 0;    // callers waiting for room
  std::thread thread_;  // last: it starts once the rest is made
};

}  // namespace

std::unique_ptr<imageWriter> writeBehind(std::unique_ptr<imageWriter> inner, int64_t budget) {
  return std::make_unique<behindWriter>(std::move(inner), budget);
}
