// The segment reader: ranges read in blocks into two buffers used in turn,
// chunks sent to every consumer.
#include "engine/reader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <thread>

#include "engine/reader_fixture.h"
#include "testing/fake_input.h"
#include "testing/ranges.h"

namespace {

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

// Waiting one-sector ranges share a buffer and travel as one chunk; a range
// that needs a block of its own (and one that has no room left) starts
// another. Every part keeps its bytes, its start and its order, and starts
// on the 4 KiB boundary a device read needs.
TEST_F(SegmentReader, WaitingSmallRangesArePackedIntoOneChunk) {
  constexpr int64_t kPackBuf = 64 * 1024;
  fakeInput file = fakeInput::patterned("fake.img", 1024 * 1024).badSectors(70, 70);
  std::vector<readRange> ranges;
  for (int64_t i = 0; i < 40; i++) ranges.push_back({i * 1024, 512});  // 16 fit into a buffer
  ranges.push_back({512 * 1024, 3 * kPackBuf});                       // three whole blocks
  ranges.push_back({35 * 1024, 512});                                  // sector 70: unreadable
  auto in = makeChannel<readRange>(ranges.size());
  for (const readRange& r : ranges) in->send(r);  // all waiting before the reader starts
  in->close();
  firstError errs;
  taskGroup tasks;
  auto out = readFile(tasks, errs, file, kPackBuf, 1, in, nullptr, kAnySize, badSectorPolicy::zero);
  std::vector<size_t> partsPerChunk;
  std::vector<receivedChunk> parts;
  std::vector<std::vector<sectorRun>> unreadable;
  while (std::optional<segmentChunk> c = out[0]->receive()) {
    partsPerChunk.push_back(1 + c->packed.size());
    size_t k = 0;
    forEachPart(*c, [&](const segmentChunk& part) {
      EXPECT_EQ(reinterpret_cast<uintptr_t>(part.data.data()) % 4096, 0u) << parts.size();
      EXPECT_EQ(part.data.data(), c->data.data() + 4096 * k++) << "parts lie one after the other";
      parts.push_back(copyOf(part));
      unreadable.push_back(part.unreadable);
    });
  }
  tasks.wait();
  ASSERT_FALSE(errs.failed()) << *errs.error();
  EXPECT_EQ(partsPerChunk, (std::vector<size_t>{16, 16, 8, 1, 1, 1, 1}));
  ASSERT_EQ(parts.size(), 44u);
  for (size_t i = 0; i < 40; i++) {
    SCOPED_TRACE(i);
    std::vector<uint8_t> want = i == 35 ? std::vector<uint8_t>(512, 0) : fakeInput::patternBytes(int64_t(i) * 1024, 512);
    EXPECT_EQ(parts[i].bytes, want);
    EXPECT_TRUE(parts[i].isLast);
    EXPECT_EQ(parts[i].base, int64_t(i) * 1024);
    EXPECT_EQ(unreadable[i], (i == 35 ? std::vector<sectorRun>{{70, 70}} : std::vector<sectorRun>{}));
  }
  for (size_t i = 40; i < 43; i++) {
    EXPECT_EQ(parts[i].bytes, fakeInput::patternBytes(512 * 1024 + int64_t(i - 40) * kPackBuf, kPackBuf));
    EXPECT_EQ(parts[i].isLast, i == 42);
  }
  EXPECT_EQ(parts[43].bytes, std::vector<uint8_t>(512, 0)) << "sector 70 reads as zeros again";
  EXPECT_EQ(unreadable[43], (std::vector<sectorRun>{{70, 70}}));
}

}  // namespace
