// The segment reader's failures: read and seek errors, an input that
// changes its size during the run, an interruption.
#include <gtest/gtest.h>

#include <functional>

#include "base/interruption.h"
#include "engine/reader.h"
#include "engine/reader_fixture.h"
#include "testing/fake_input.h"
#include "testing/ranges.h"

namespace {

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
