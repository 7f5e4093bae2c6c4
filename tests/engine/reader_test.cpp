#include "engine/reader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

#include "base/interruption.h"
#include "testing/ranges.h"
#include "testing/fake_input.h"

namespace {

constexpr int64_t kBuf = 8;

struct receivedChunk {
  std::vector<uint8_t> bytes;
  bool isLast = false;
  int64_t base = 0;
  const uint8_t* where = nullptr;  // which buffer the view points into
};

// What a chunk must hold: bytes [start, start + length) of the input.
struct expectedChunk {
  int64_t start;
  int64_t length;
  bool isLast;
  int64_t base;
};

receivedChunk copyOf(const segmentChunk& c) {
  return {std::vector<uint8_t>(c.data.begin(), c.data.end()), c.isLast, c.baseSegmentStart,
          c.data.data()};
}

// Runs fn on a thread of its own. False if it has not finished within the
// limit: a deadlock then fails the test instead of hanging it.
bool finishesWithin(std::chrono::seconds limit, std::function<void()> fn) {
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> finished = done->get_future();
  std::thread([fn = std::move(fn), done] {
    fn();
    done->set_value();
  }).detach();
  return finished.wait_for(limit) == std::future_status::ready;
}

class progressLog {
 public:
  progressFunc callback() {
    return [this](int64_t n) {
      std::lock_guard<std::mutex> lock(mu_);
      counts_.push_back(n);
    };
  }
  std::vector<int64_t> counts() {
    std::lock_guard<std::mutex> lock(mu_);
    return counts_;
  }
  void clear() {
    std::lock_guard<std::mutex> lock(mu_);
    counts_.clear();
  }

 private:
  std::mutex mu_;
  std::vector<int64_t> counts_;
};

class SegmentReader : public ::testing::Test {
 protected:
  // Reads to the end; the run's error is left in error.
  std::vector<receivedChunk> readAll(fakeInput& file, const std::vector<readRange>& ranges,
                                     int64_t bufSize = kBuf, int64_t inputSize = kAnySize) {
    firstError errs;
    taskGroup tasks;
    auto out = readFile(tasks, errs, file, bufSize, 1, rangesOf(tasks, ranges), progress.callback(), inputSize);
    EXPECT_EQ(out.size(), 1u);
    std::vector<receivedChunk> got = drain(*out[0]);
    tasks.wait();
    error = errs.error();
    return got;
  }

  std::vector<receivedChunk> drain(channel<segmentChunk>& ch) {
    std::vector<receivedChunk> got;
    while (std::optional<segmentChunk> c = ch.receive()) {
      std::vector<int64_t> counts = progress.counts();
      // The read's progress was reported before its chunk was sent.
      if (counts.size() > got.size()) {
        EXPECT_EQ(counts[got.size()], int64_t(c->data.size()));
      } else {
        ADD_FAILURE() << "chunk " << got.size() << " was sent before its progress report";
      }
      got.push_back(copyOf(*c));
    }
    return got;
  }

  void expectChunks(const std::vector<receivedChunk>& got,
                    const std::vector<expectedChunk>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); i++) {
      SCOPED_TRACE("chunk " + std::to_string(i));
      EXPECT_EQ(got[i].bytes, fakeInput::patternBytes(want[i].start, want[i].length));
      EXPECT_EQ(got[i].isLast, want[i].isLast);
      EXPECT_EQ(got[i].base, want[i].base);
    }
    EXPECT_EQ(progress.counts().size(), want.size()) << "one progress call per chunk";
  }

  progressLog progress;
  Error error;
};

struct blockCase {
  const char* name;
  int64_t length;
  std::vector<expectedChunk> chunks;
  std::vector<readCall> reads;
};

TEST_F(SegmentReader, SplitsARangeIntoBlocksAndOffersOnlyWhatIsLeft) {
  const blockCase cases[] = {
      {"exact multiple of the block size", 24,
       {{0, 8, false, 0}, {8, 8, false, 0}, {16, 8, true, 0}},
       {{0, 8}, {8, 8}, {16, 8}}},
      {"remainder offered exactly", 21,
       {{0, 8, false, 0}, {8, 8, false, 0}, {16, 5, true, 0}},
       {{0, 8}, {8, 8}, {16, 5}}},
      {"one whole block", 8, {{0, 8, true, 0}}, {{0, 8}}},
      {"shorter than a block", 5, {{0, 5, true, 0}}, {{0, 5}}},
  };
  for (const blockCase& c : cases) {
    SCOPED_TRACE(c.name);
    progress.clear();
    fakeInput file = fakeInput::patterned("fake.img", 64);
    expectChunks(readAll(file, {{0, c.length}}), c.chunks);
    EXPECT_EQ(file.reads(), c.reads);
    EXPECT_TRUE(file.seeks().empty());
  }
}

struct seekCase {
  const char* name;
  std::vector<readRange> ranges;
  std::vector<seekCall> seeks;
  std::vector<expectedChunk> chunks;
  std::vector<readCall> reads;
};

TEST_F(SegmentReader, SeeksOnlyWhereARangeDoesNotStartWhereTheLastEnded) {
  const seekCase cases[] = {
      {"contiguous", {{0, 10}, {10, 6}}, {},
       {{0, 8, false, 0}, {8, 2, true, 0}, {10, 6, true, 10}},
       {{0, 8}, {8, 2}, {10, 6}}},
      {"first range not at 0", {{5, 3}}, {{5, 0}}, {{5, 3, true, 5}}, {{5, 3}}},
      {"later, leaving a gap", {{0, 8}, {20, 4}}, {{20, 0}},
       {{0, 8, true, 0}, {20, 4, true, 20}},
       {{0, 8}, {20, 4}}},
      {"backward", {{16, 8}, {0, 8}}, {{16, 0}, {0, 0}},
       {{16, 8, true, 16}, {0, 8, true, 0}},
       {{16, 8}, {0, 8}}},
      {"overlapping bytes are delivered again", {{0, 12}, {6, 4}}, {{6, 0}},
       {{0, 8, false, 0}, {8, 4, true, 0}, {6, 4, true, 6}},
       {{0, 8}, {8, 4}, {6, 4}}},
      {"zero-length range reads nothing but moves the offset", {{0, 8}, {20, 0}, {20, 4}},
       {{20, 0}},
       {{0, 8, true, 0}, {20, 4, true, 20}},
       {{0, 8}, {20, 4}}},
      {"zero-length first range at 0", {{0, 0}, {0, 4}}, {}, {{0, 4, true, 0}}, {{0, 4}}},
  };
  for (const seekCase& c : cases) {
    SCOPED_TRACE(c.name);
    progress.clear();
    fakeInput file = fakeInput::patterned("fake.img", 64);
    expectChunks(readAll(file, c.ranges), c.chunks);
    EXPECT_EQ(file.seeks(), c.seeks);
    EXPECT_EQ(file.reads(), c.reads);
  }
}

struct endCase {
  const char* name;
  int64_t fileSize;
  int64_t endAt;  // where the file reports its end; -1: its natural end only
  std::vector<readRange> ranges;
  std::vector<expectedChunk> chunks;
  std::vector<readCall> reads;
  std::vector<seekCall> seeks;
};

TEST_F(SegmentReader, EndOfInputAndShortReads) {
  const endCase cases[] = {
      {"range past the end: the end met ends the range", 30, -1, {{16, 24}},
       {{16, 8, false, 16}, {24, 6, true, 16}},
       {{16, 8}, {24, 8}, {30, 2}},
       {{16, 0}}},
      {"end met by a read that delivers nothing: no chunk is marked", 16, -1,
       {{0, 24}, {24, 8}},
       {{0, 8, false, 0}, {8, 8, false, 0}},
       {{0, 8}, {8, 8}, {16, 8}, {16, 8}},
       {}},
      {"end reported with a partial block", 64, 12, {{0, 24}},
       {{0, 8, false, 0}, {8, 4, true, 0}},
       {{0, 8}, {8, 8}},
       {}},
      {"end reported with a full block: the range ends unmarked, the next reads on", 64,
       16, {{0, 24}, {24, 8}},
       {{0, 8, false, 0}, {8, 8, false, 0}},
       {{0, 8}, {8, 8}, {16, 8}},
       {}},
  };
  for (const endCase& c : cases) {
    SCOPED_TRACE(c.name);
    progress.clear();
    fakeInput file = fakeInput::patterned("fake.img", c.fileSize);
    if (c.endAt >= 0) file.endAt(c.endAt);
    expectChunks(readAll(file, c.ranges), c.chunks);
    EXPECT_EQ(file.reads(), c.reads);
    EXPECT_EQ(file.seeks(), c.seeks);
    EXPECT_EQ(error, std::nullopt) << "with no size taken at the start, the end is no failure";
  }
}

// A 3,000,000-byte input and the last whole-sector range of 2 MiB blocks:
// the range overshoots the input by 320 bytes.
TEST_F(SegmentReader, LastSectorRangeOfAnInputThatIsNotWholeSectors) {
  fakeInput file = fakeInput::patterned("fake.img", 3000000);
  std::vector<receivedChunk> got =
      readAll(file, {{0, kReadBlockSize}, {2097152, 903168}}, kReadBlockSize);
  expectChunks(got, {{0, kReadBlockSize, true, 0}, {2097152, 902848, true, 2097152}});
  EXPECT_EQ(file.reads(), (std::vector<readCall>{{0, kReadBlockSize}, {2097152, 903168}, {3000000, 320}}));
}

// A read that comes up short before the end is continued until the block
// is full: the range is delivered whole, in whole blocks, with no gap, in
// the middle and in the last block alike.
TEST_F(SegmentReader, ShortReadIsContinuedUntilTheBlockIsFull) {
  for (int64_t at : {5, 8, 19}) {
    SCOPED_TRACE(at);
    progress.clear();
    fakeInput file = fakeInput::patterned("fake.img", 64);
    file.shortReadAt(at).shortReadAt(at + 1);
    expectChunks(readAll(file, {{0, 16}, {16, 5}}), {{0, 8, false, 0}, {8, 8, true, 0}, {16, 5, true, 16}});
    EXPECT_TRUE(file.seeks().empty());
    EXPECT_EQ(error, std::nullopt);
  }
}

// Two buffers, used in turn across ranges; the chunks are views into them.
TEST_F(SegmentReader, BuffersAlternateAcrossRanges) {
  fakeInput file = fakeInput::patterned("fake.img", 64);
  std::vector<receivedChunk> got = readAll(file, {{0, 8}, {8, 16}, {24, 3}, {40, 2}});
  ASSERT_EQ(got.size(), 5u);
  EXPECT_NE(got[0].where, got[1].where);
  for (size_t i = 2; i < got.size(); i++) EXPECT_EQ(got[i].where, got[i - 2].where) << i;
}

TEST_F(SegmentReader, RangeChannelClosedWithoutARangeClosesEveryConsumer) {
  fakeInput file = fakeInput::patterned("fake.img", 64);
  firstError errs;
  taskGroup tasks;
  auto out = readFile(tasks, errs, file, kBuf, 2, rangesOf(tasks, {}), progress.callback());
  ASSERT_EQ(out.size(), 2u);
  EXPECT_TRUE(drain(*out[0]).empty());
  EXPECT_TRUE(drain(*out[1]).empty());
  EXPECT_TRUE(file.reads().empty());
  EXPECT_TRUE(progress.counts().empty());
}

TEST_F(SegmentReader, TwoConsumersGetTheSameChunksConsumerZeroFirst) {
  auto file = std::make_shared<fakeInput>(fakeInput::patterned("fake.img", 64));
  firstError errs;
  taskGroup tasks;
  auto out = readFile(tasks, errs, *file, kBuf, 2, rangesOf(tasks, {{0, 20}, {30, 9}}), progress.callback());
  ASSERT_EQ(out.size(), 2u);
  auto got = std::make_shared<std::vector<receivedChunk>>();
  // One thread takes every chunk from consumer 0 and then from consumer 1:
  // that gets through only if the reader offers each chunk in index order.
  bool finished = finishesWithin(std::chrono::seconds(30), [file, out, got] {
    while (std::optional<segmentChunk> first = out[0]->receive()) {
      std::optional<segmentChunk> second = out[1]->receive();
      ASSERT_TRUE(second.has_value());
      EXPECT_EQ(second->data.data(), first->data.data()) << "the same view, not a copy";
      EXPECT_EQ(second->data.size(), first->data.size());
      EXPECT_EQ(second->isLast, first->isLast);
      EXPECT_EQ(second->baseSegmentStart, first->baseSegmentStart);
      got->push_back(copyOf(*first));
    }
    EXPECT_FALSE(out[1]->receive().has_value());
  });
  ASSERT_TRUE(finished) << "deadlock: chunks are not offered to consumer 0 first";
  expectChunks(*got, {{0, 8, false, 0}, {8, 8, false, 0}, {16, 4, true, 0},
                      {30, 8, false, 30}, {38, 1, true, 30}});
  EXPECT_EQ(file->reads().size(), 5u) << "each block is read once for both consumers";
}

// The reading task may end while a consumer still hashes its last chunk.
TEST_F(SegmentReader, LastChunkStaysValidAfterTheReadingTaskHasEnded) {
  fakeInput file = fakeInput::patterned("fake.img", 64);
  firstError errs;
  taskGroup tasks;
  auto out = readFile(tasks, errs, file, kBuf, 1, rangesOf(tasks, {{0, 12}}), nullptr);
  std::optional<segmentChunk> last;
  {
    std::optional<segmentChunk> first = out[0]->receive();
    ASSERT_TRUE(first.has_value());
    last = out[0]->receive();
  }  // the first chunk is dropped here
  ASSERT_TRUE(last.has_value());
  EXPECT_FALSE(out[0]->receive().has_value());
  ASSERT_NE(last->buffers, nullptr);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (last->buffers.use_count() > 1 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::yield();
  }
  ASSERT_EQ(last->buffers.use_count(), 1) << "the reading task still holds the buffers";
  // Only the chunk keeps the buffers alive now; reading freed memory would
  // show under the address sanitizer.
  EXPECT_EQ(std::vector<uint8_t>(last->data.begin(), last->data.end()),
            fakeInput::patternBytes(8, 4));
}

struct failureCase {
  const char* name;
  int64_t errorAt;
  std::vector<expectedChunk> chunks;  // whole blocks before the failing one
  std::string error;
};

// A read error stops the reader at once: the block it failed in is not sent,
// the later ranges are taken unread, and the error names the byte and its
// sector.
TEST_F(SegmentReader, ReadErrorStopsTheReaderAndNamesItsPlace) {
  const failureCase cases[] = {
      {"at the start of a read", 0, {}, "read fake.img at sector 0 (byte 0): input/output error"},
      {"inside a block", 10, {{0, 8, false, 0}}, "read fake.img at sector 0 (byte 10): input/output error"},
      {"with a full block: its bytes are not trusted", 16, {{0, 8, false, 0}},
       "read fake.img at sector 0 (byte 16): input/output error"},
      {"beyond the first sector", 1030, {}, "read fake.img at sector 2 (byte 1030): input/output error"},
  };
  for (const failureCase& c : cases) {
    SCOPED_TRACE(c.name);
    progress.clear();
    fakeInput file = fakeInput::patterned("fake.img", 2048);
    file.errorAt(c.errorAt, "read fake.img: input/output error");
    int64_t first = c.errorAt < 1024 ? 0 : 1024;
    std::vector<expectedChunk> want = c.chunks;
    if (first > 0) {
      for (int64_t at = first; at + kBuf <= c.errorAt; at += kBuf) want.push_back({at, kBuf, false, first});
    }
    expectChunks(readAll(file, {{first, 24}, {first + 24, 8}, {first + 32, 8}}), want);
    EXPECT_EQ(error, c.error);
  }
}

TEST_F(SegmentReader, SeekErrorStopsTheReaderWithItsOwnText) {
  fakeInput file = fakeInput::patterned("fake.img", 64);
  expectChunks(readAll(file, {{0, 8}, {-512, 512}, {8, 8}}), {{0, 8, true, 0}});
  EXPECT_EQ(error, "seek fake.img: invalid argument");
}

struct sizeCase {
  const char* name;
  std::function<void(fakeInput&)> fault;
  int64_t chunks;  // whole blocks delivered
  Error error;
};

// With the size taken at the start, the input must end exactly there: an
// end before it or bytes after it fail the run, naming both sizes.
TEST_F(SegmentReader, InputMustKeepTheSizeItHadAtTheStart) {
  const sizeCase cases[] = {
      {"unchanged", [](fakeInput&) {}, 8, std::nullopt},
      {"cut inside the last range", [](fakeInput& f) { f.endAt(44); }, 5,
       "input file changed size during the run: 64 bytes at the start, 44 bytes now"},
      {"cut at a range boundary", [](fakeInput& f) { f.endAt(32); }, 4,
       "input file changed size during the run: 64 bytes at the start, 32 bytes now"},
      {"grown during the run", [](fakeInput& f) { f.sizeChangeAt(20, 70); }, 8,
       "input file changed size during the run: 64 bytes at the start, 70 bytes now"},
      {"shrunk during the run", [](fakeInput& f) { f.sizeChangeAt(20, 30); }, 3,
       "input file changed size during the run: 64 bytes at the start, 30 bytes now"},
  };
  for (const sizeCase& c : cases) {
    SCOPED_TRACE(c.name);
    progress.clear();
    fakeInput file = fakeInput::patterned("fake.img", 64);
    c.fault(file);
    std::vector<receivedChunk> got = readAll(file, {{0, 32}, {32, 32}}, kBuf, 64);
    EXPECT_EQ(static_cast<int64_t>(got.size()), c.chunks);
    EXPECT_EQ(error, c.error);
  }
}

// Bytes beyond the size taken at the start are found even where the
// system still reports the old size.
TEST_F(SegmentReader, BytesBeyondTheSizeTakenAtTheStartFailTheRun) {
  fakeInput file = fakeInput::patterned("fake.img", 80);
  file.statSizeIs(64);
  std::vector<receivedChunk> got = readAll(file, {{0, 64}}, kBuf, 64);
  EXPECT_EQ(got.size(), 8u);
  EXPECT_EQ(error, "input file changed size during the run: 64 bytes at the start, 65 bytes now");
}

// An interruption is seen before the next block: the block whose progress
// saw it is still sent, nothing after it.
TEST_F(SegmentReader, InterruptionStopsTheReaderAtTheNextBlock) {
  fakeInput file = fakeInput::patterned("fake.img", 64);
  firstError errs;
  taskGroup tasks;
  int calls = 0;
  auto out = readFile(tasks, errs, file, kBuf, 1, rangesOf(tasks, {{0, 16}, {16, 16}}), [&calls](int64_t) {
    if (++calls == 3) requestInterruption();
  });
  size_t chunks = 0;
  while (out[0]->receive()) chunks++;
  tasks.wait();
  clearInterruptionForTesting();
  EXPECT_EQ(chunks, 3u);
  EXPECT_EQ(errs.error(), Error(kInterrupted));
}

}  // namespace
