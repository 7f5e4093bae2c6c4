// A raw image written behind its callers: every byte put from several
// threads reaches the writer at its offset before the writer is finished;
// a caller goes on while the write it gave waits; a failed write comes back
// from the next put and from Finish, and nothing put after it is written.
#include <gtest/gtest.h>

#include <future>
#include <map>
#include <mutex>
#include <thread>

#include "imaging/write_behind.h"

namespace {

constexpr int64_t KiB = 1024;

// Records each write; may fail one, or hold each until released.
class recordingWriter : public imageWriter {
 public:
  struct record {
    std::map<int64_t, std::vector<uint8_t>> pieces;  // by offset
    std::vector<int64_t> sizes;                       // of the writes, in order
    int64_t writesAtFinish = -1;
    int finished = 0;
    std::vector<std::string> calls;  // RecordUnreadable, StoreDigests
  };

  recordingWriter(record& rec, int failing = -1, std::shared_future<void> hold = {})
      : rec_(rec), failing_(failing), hold_(std::move(hold)) {}

  Error WriteAt(int64_t offset, std::span<const uint8_t> bytes) override {
    if (hold_.valid()) hold_.wait();
    std::lock_guard<std::mutex> lock(mu_);
    int n = static_cast<int>(rec_.sizes.size());
    rec_.sizes.push_back(static_cast<int64_t>(bytes.size()));
    if (n == failing_) return "write disk.dd.partial: No space left on device";
    rec_.pieces[offset].assign(bytes.begin(), bytes.end());
    return std::nullopt;
  }
  Error RecordUnreadable(int64_t first, int64_t sectors) override {
    rec_.calls.push_back("unreadable " + std::to_string(first) + " " + std::to_string(sectors));
    return std::nullopt;
  }
  Error StoreDigests(const std::vector<storedDigest>& digests) override {
    rec_.calls.push_back("digests " + std::to_string(digests.size()));
    return std::nullopt;
  }
  Error Finish() override {
    rec_.writesAtFinish = static_cast<int64_t>(rec_.sizes.size());
    rec_.finished++;
    return std::nullopt;
  }
  std::vector<std::string> Files() const override { return {"disk.dd"}; }
  std::vector<std::string> WorkingFiles() const override { return {"disk.dd.partial"}; }

 private:
  record& rec_;
  int failing_;
  std::shared_future<void> hold_;
  std::mutex mu_;
};

std::vector<uint8_t> pattern(int64_t size) {
  std::vector<uint8_t> v(static_cast<size_t>(size));
  for (size_t i = 0; i < v.size(); i++) v[i] = static_cast<uint8_t>(i * 7 + i / 251);
  return v;
}

TEST(WriteBehind, WritesEveryPieceAtItsOffsetBeforeTheWriterFinishes) {
  struct putCase {
    const char* title;
    int64_t budget;
    int64_t piece;
    int threads;
  } cases[] = {
      {"a queue of three pieces, four threads", 48 * KiB, 16 * KiB, 4},
      {"a queue smaller than a piece: each goes alone", 8 * KiB, 20 * KiB, 3},
      {"one thread", 64 * KiB, 4 * KiB, 1},
  };
  for (const putCase& c : cases) {
    SCOPED_TRACE(c.title);
    std::vector<uint8_t> source = pattern(1024 * KiB + 300);
    recordingWriter::record rec;
    std::unique_ptr<imageWriter> writer = writeBehind(std::make_unique<recordingWriter>(rec), c.budget);
    auto size = static_cast<int64_t>(source.size());
    int64_t pieces = (size + c.piece - 1) / c.piece;
    std::vector<std::thread> threads;
    std::vector<Error> errs(static_cast<size_t>(c.threads));
    for (int t = 0; t < c.threads; t++) {
      threads.emplace_back([&, t] {
        for (int64_t i = t; i < pieces && !errs[t]; i += c.threads) {
          int64_t at = i * c.piece;
          auto n = static_cast<size_t>(std::min(c.piece, size - at));
          errs[t] = writer->WriteAt(at, std::span<const uint8_t>(source.data() + at, n));
        }
      });
    }
    for (std::thread& t : threads) t.join();
    for (const Error& err : errs) EXPECT_FALSE(err) << *err;
    ASSERT_FALSE(writer->StoreDigests({{"md5", {}}}));
    ASSERT_FALSE(writer->Finish());
    EXPECT_EQ(rec.finished, 1);
    EXPECT_EQ(rec.writesAtFinish, pieces) << "every piece is written before the writer finishes";
    std::vector<uint8_t> joined;
    for (const auto& [at, bytes] : rec.pieces) {
      EXPECT_EQ(at, static_cast<int64_t>(joined.size()));
      joined.insert(joined.end(), bytes.begin(), bytes.end());
    }
    EXPECT_TRUE(joined == source);
    EXPECT_EQ(rec.calls, std::vector<std::string>{"digests 1"});
    EXPECT_EQ(writer->Files(), std::vector<std::string>{"disk.dd"});
    EXPECT_EQ(writer->WorkingFiles(), std::vector<std::string>{"disk.dd.partial"});
  }
}

// The writer's thread is held inside the first write: the callers' puts
// return all the same, until the queue is full.
TEST(WriteBehind, ACallerGoesOnWhileTheWriteItGaveWaits) {
  std::promise<void> release;
  recordingWriter::record rec;
  std::unique_ptr<imageWriter> writer =
      writeBehind(std::make_unique<recordingWriter>(rec, -1, release.get_future().share()), 64 * KiB);
  std::vector<uint8_t> source = pattern(48 * KiB);
  for (int64_t at = 0; at < 48 * KiB; at += 16 * KiB) {
    ASSERT_FALSE(writer->WriteAt(at, std::span<const uint8_t>(source.data() + at, 16 * KiB)));
  }
  release.set_value();
  ASSERT_FALSE(writer->Finish());
  EXPECT_EQ(rec.writesAtFinish, 3);
  ASSERT_EQ(rec.pieces.size(), 3u);
}

TEST(WriteBehind, AFailedWriteComesBackAndNothingPutAfterItIsWritten) {
  recordingWriter::record rec;
  std::unique_ptr<imageWriter> writer = writeBehind(std::make_unique<recordingWriter>(rec, 1), 64 * KiB);
  std::vector<uint8_t> source = pattern(64 * KiB);
  for (int64_t at = 0; at < 64 * KiB; at += 16 * KiB) {
    // A put may see the failure already; the first ones cannot.
    Error err = writer->WriteAt(at, std::span<const uint8_t>(source.data() + at, 16 * KiB));
    if (at <= 16 * KiB) {
      EXPECT_FALSE(err);
    }
    if (err) break;
  }
  const std::string failure = "write disk.dd.partial: No space left on device";
  Error finished = writer->Finish();
  ASSERT_TRUE(finished);
  EXPECT_EQ(*finished, failure);
  EXPECT_EQ(rec.finished, 0) << "a writer whose write failed is not finished";
  EXPECT_EQ(rec.sizes.size(), 2u) << "the pieces after the failed one are not written";
  Error again = writer->WriteAt(0, std::span<const uint8_t>(source.data(), 512));
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, failure);
  Error recorded = writer->RecordUnreadable(0, 1);
  ASSERT_TRUE(recorded);
  EXPECT_EQ(*recorded, failure);
  EXPECT_TRUE(rec.calls.empty());
}

}  // namespace
