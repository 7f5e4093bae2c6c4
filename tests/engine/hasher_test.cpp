#include "engine/hasher.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <random>
#include <thread>

#include "testing/fake_input.h"
#include "engine/reader.h"
#include "testing/reference_digest.h"

namespace {

// One chunk as a test lays it out: its bytes, whether it ends its segment,
// and where that segment starts.
struct chunkPlan {
  std::vector<uint8_t> bytes;
  bool isLast = false;
  int64_t base = 0;
};

// Sends views of the plans from a task of its own, then closes the channel,
// as the segment reader does; the chunks keep the plans alive.
chanPtr<segmentChunk> chunksOf(taskGroup& tasks, std::vector<chunkPlan> plans) {
  // Shared ownership is needed because this function returns while the task is still sending, and
  // each chunk carries only a view of its bytes. The copy of owned in the chunk keeps those bytes
  // valid until the receiver drops it.
  auto owned = std::make_shared<const std::vector<chunkPlan>>(std::move(plans));
  chanPtr<segmentChunk> ch = makeChannel<segmentChunk>();
  tasks.start([ch, owned] {
    for (const chunkPlan& s : *owned) ch->send({s.bytes, s.isLast, s.base, owned});
    ch->close();
  });
  return ch;
}

std::vector<segment> collect(channel<segment>& ch) {
  std::vector<segment> got;
  while (std::optional<segment> s = ch.receive()) got.push_back(std::move(*s));
  return got;
}

std::vector<segment> hashChunks(std::vector<chunkPlan> plans) {
  // The container and the error holder are declared before the task group, so they are destroyed
  // after it.
  hashContainer hc{newDigestEngine(digestAlgorithm::md5), "md5"};
  firstError errs;
  taskGroup tasks;
  std::vector<segment> got = collect(*calculateHash(tasks, errs, hc, chunksOf(tasks, std::move(plans))));
  EXPECT_EQ(errs.error(), std::nullopt);
  return got;
}

std::vector<uint8_t> concat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

void expectSegment(const segment& got, int64_t start, const std::vector<uint8_t>& bytes) {
  EXPECT_EQ(got.start, start);
  EXPECT_EQ(got.length, int64_t(bytes.size()));
  EXPECT_EQ(got.hash, referenceDigest("md5", bytes));
  EXPECT_FALSE(got.err.has_value());
}

// The contents come from separate pattern offsets and the lengths differ (8, 8, 5 and 3), so a
// swapped, missing or repeated chunk changes the digest or the length. The base given to a chunk
// in a test is unrelated to these offsets.
const std::vector<uint8_t> a = fakeInput::patternBytes(0, 8), b = fakeInput::patternBytes(8, 8),
                           c = fakeInput::patternBytes(16, 5), d = fakeInput::patternBytes(40, 3);

TEST(SegmentHasher, ChunksOfOneRangeGiveOneSegment) {
  std::vector<segment> got = hashChunks({{a, false, 100}, {b, false, 100}, {c, true, 100}});
  ASSERT_EQ(got.size(), 1u);
  expectSegment(got[0], 100, concat({a, b, c}));
}

TEST(SegmentHasher, RangesInARowGiveOneSegmentEachWithItsOwnDigest) {
  std::vector<segment> got =
      hashChunks({{a, false, 512}, {b, true, 512}, {c, true, 0}, {d, false, 40}, {a, true, 40}});
  ASSERT_EQ(got.size(), 3u);
  expectSegment(got[0], 512, concat({a, b}));
  expectSegment(got[1], 0, c);
  expectSegment(got[2], 40, concat({d, a}));
}

TEST(SegmentHasher, NoChunksGiveNoSegment) { EXPECT_TRUE(hashChunks({}).empty()); }

// With no error recorded, closing the channel completes the open segment: here 16 bytes starting
// at 64. OpenSegmentIsDroppedOnceTheRunHasFailed covers the opposite case.
TEST(SegmentHasher, StreamEndingWithoutALastMarkStillYieldsItsSegment) {
  std::vector<segment> got = hashChunks({{c, true, 0}, {a, false, 64}, {b, false, 64}});
  ASSERT_EQ(got.size(), 2u);
  expectSegment(got[0], 0, c);
  expectSegment(got[1], 64, concat({a, b}));
}

// A range cut off by the end of the input leaves its segment open; chunks
// of a later range join it, and it keeps the start of its first chunk.
TEST(SegmentHasher, ChunksAfterAnUnmarkedRangeJoinItsSegment) {
  std::vector<segment> got = hashChunks({{a, false, 0}, {b, false, 0}, {d, true, 40}});
  ASSERT_EQ(got.size(), 1u);
  // The length is 8 + 8 + 3 = 19, and the start stays 0 although the chunk that closes the segment
  // has base 40.
  expectSegment(got[0], 0, concat({a, b, d}));
}

struct algorithmCase {
  const char* name;
  digestAlgorithm algorithm;
};

const algorithmCase kAlgorithms[] = {
    {"md5", digestAlgorithm::md5},       {"sha1", digestAlgorithm::sha1},
    {"sha224", digestAlgorithm::sha224}, {"sha256", digestAlgorithm::sha256},
    {"sha384", digestAlgorithm::sha384}, {"sha512", digestAlgorithm::sha512},
};

// GoogleTest finds this overload by argument-dependent lookup and prints the algorithm's name for
// the parameter instead of its raw bytes.
void PrintTo(const algorithmCase& c, std::ostream* os) { *os << c.name; }

// Random segments cut into random chunks; the last one is sometimes left
// unmarked, as when the input ends early.
struct randomStream {
  std::vector<chunkPlan> chunks;
  std::vector<std::pair<int64_t, std::vector<uint8_t>>> segments;  // start, bytes
};

// Builds the chunks and the expected segments side by side: up to 5 segments of 1 to 12 chunks,
// each chunk 1 to 300 bytes. No segment is empty, so each one listed must come out of the hasher.
randomStream makeRandomStream(std::mt19937& rng) {
  randomStream s;
  std::uniform_int_distribution<int> byte(0, 255), segments(0, 5), chunkSize(1, 300);
  std::uniform_int_distribution<int> chunkCount(1, 12), start(0, 1 << 20);
  for (int i = segments(rng); i > 0; i--) {
    int64_t base = start(rng);
    std::vector<uint8_t> all;
    for (int k = chunkCount(rng); k > 0; k--) {
      std::vector<uint8_t> piece(static_cast<size_t>(chunkSize(rng)));
      for (uint8_t& x : piece) x = static_cast<uint8_t>(byte(rng));
      all.insert(all.end(), piece.begin(), piece.end());
      // k counts down, so k == 1 is the final chunk of the segment.
      s.chunks.push_back({piece, k == 1, base});
    }
    s.segments.push_back({base, all});
  }
  // Only the very last mark may be cleared. Clearing an earlier one would join two segments, and
  // the expected list would no longer hold.
  if (!s.chunks.empty() && rng() % 2 == 0) s.chunks.back().isLast = false;
  return s;
}

class SegmentHasherProperty : public ::testing::TestWithParam<algorithmCase> {};

TEST_P(SegmentHasherProperty, DigestEqualsTheOnePieceDigestWhateverTheChunking) {
  for (unsigned seed = 1; seed <= 40; seed++) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    // A fixed seed per round makes a failure repeatable with the same standard library; the trace
    // above names the seed.
    std::mt19937 rng(seed);
    randomStream stream = makeRandomStream(rng);
    hashContainer hc{newDigestEngine(GetParam().algorithm), GetParam().name};
    firstError errs;
    taskGroup tasks;
    // The plans are passed as a copy, so the stream stays whole for the comparison below.
    std::vector<segment> got = collect(*calculateHash(tasks, errs, hc, chunksOf(tasks, stream.chunks)));
    ASSERT_EQ(got.size(), stream.segments.size());
    for (size_t i = 0; i < got.size(); i++) {
      const auto& [start, bytes] = stream.segments[i];
      EXPECT_EQ(got[i].start, start);
      EXPECT_EQ(got[i].length, int64_t(bytes.size()));
      EXPECT_EQ(got[i].hash, referenceDigest(GetParam().name, bytes));
    }
  }
}

// The algorithm's name becomes the suffix of each test name, so it may contain only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(All, SegmentHasherProperty, ::testing::ValuesIn(kAlgorithms),
                         [](const auto& info) { return std::string(info.param.name); });

// Records its calls; reset waits until the test has taken the segment, and
// notes whether it had to give up waiting.
class gatedEngine : public digestEngine {
 public:
  Error write(std::span<const uint8_t>) override { return note("write"); }
  Error sum(std::vector<uint8_t>* digest) override {
    *digest = {1, 2, 3};
    return note("sum");
  }
  void reset() override {
    std::unique_lock<std::mutex> lock(mu_);
    // Waiting releases the mutex, so markTaken can get in, and the predicate also catches a take
    // that happened before the wait began. The time limit turns a reset made before the send into
    // a wrong log entry rather than a hang.
    bool ok = cv_.wait_for(lock, std::chrono::seconds(10), [&] { return taken_; });
    calls_.push_back(ok ? "reset after the take" : "reset before the take");
  }
  void markTaken() {
    std::lock_guard<std::mutex> lock(mu_);
    taken_ = true;
    cv_.notify_all();
  }
  std::vector<std::string> calls() {
    std::lock_guard<std::mutex> lock(mu_);
    return calls_;
  }

 private:
  // The lock is needed because the hashing thread adds entries to a log that the test thread
  // reads.
  Error note(const char* call) {
    std::lock_guard<std::mutex> lock(mu_);
    calls_.push_back(call);
    return std::nullopt;
  }
  std::mutex mu_;
  std::condition_variable cv_;
  bool taken_ = false;
  std::vector<std::string> calls_;
};

TEST(FinalizeSegment, DigestBeforeTheSendResetAfterIt) {
  gatedEngine engine;
  chanPtr<segment> out = makeChannel<segment>();
  // This starting value differs from success, so the final check also proves that the call
  // returned and assigned its result.
  Error returned = std::string("not returned");
  std::thread hasher([&] { returned = finalizeSegment(engine, segment{4096, 512, {}, {}}, *out); });
  std::optional<segment> got = out->receive();
  // Only now may reset go on. If finalizeSegment reset the engine before sending, the receive
  // above would wait until the gate timed out, and the log would show it.
  engine.markTaken();
  hasher.join();
  // The assertion comes after the join because leaving the test with a joinable thread would
  // terminate the program.
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->start, 4096);
  EXPECT_EQ(got->length, 512);
  EXPECT_EQ(got->hash, (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(engine.calls(), (std::vector<std::string>{"sum", "reset after the take"}));
  EXPECT_EQ(returned, std::nullopt);
}

// Reader and two hashers together, as calc runs them.
TEST(SegmentHasher, TwoHashersOverOneReaderDigestEverySegment) {
  fakeInput file = fakeInput::patterned("fake.img", 100);
  chanPtr<readRange> ranges = makeChannel<readRange>();
  firstError errs;
  taskGroup tasks;
  // With blocks of 8 bytes, the ranges of 40, 40 and 20 bytes arrive as 5, 5 and 3 chunks, the
  // last one holding 4 bytes. Both hashers receive all of them.
  auto chunks = readFile(tasks, errs, file, 8, 2, ranges, nullptr);
  hashContainer md5{newDigestEngine(digestAlgorithm::md5), "md5"};
  hashContainer sha1{newDigestEngine(digestAlgorithm::sha1), "sha1"};
  chanPtr<segment> out0 = calculateHash(tasks, errs, md5, chunks[0]),
                   out1 = calculateHash(tasks, errs, sha1, chunks[1]);
  const std::vector<readRange> want = {{0, 40}, {40, 40}, {80, 20}};
  std::thread producer([&] {
    for (const readRange& r : want) ranges->send(r);
    ranges->close();
  });
  std::vector<segment> got1;
  // The second output needs a thread of its own: one reader feeds both hashers, so an output
  // nobody takes from could hold up the other.
  std::thread second([&] { got1 = collect(*out1); });
  std::vector<segment> got0 = collect(*out0);
  producer.join();
  second.join();
  ASSERT_EQ(got0.size(), want.size());
  ASSERT_EQ(got1.size(), want.size());
  for (size_t i = 0; i < want.size(); i++) {
    std::vector<uint8_t> bytes = fakeInput::patternBytes(want[i].start, want[i].length);
    EXPECT_EQ(got0[i].start, want[i].start);
    EXPECT_EQ(got1[i].length, want[i].length);
    EXPECT_EQ(got0[i].hash, referenceDigest("md5", bytes));
    EXPECT_EQ(got1[i].hash, referenceDigest("sha1", bytes));
  }
}

// Update and final fail with different texts, so the recorded error shows which call it came from.
class failingEngine : public digestEngine {
 public:
  Error write(std::span<const uint8_t>) override { return std::string("digest update: failed"); }
  Error sum(std::vector<uint8_t>*) override { return std::string("digest final: failed"); }
  void reset() override {}
};

// The failure is kept as a value; the chunks still coming are taken, so the
// sender is not left waiting, and no segment is sent.
TEST(SegmentHasher, EngineWriteErrorIsRecordedAndTheRestIsDrained) {
  hashContainer hc{std::make_shared<failingEngine>(), "md5"};
  firstError errs;
  taskGroup tasks;
  chanPtr<segment> out = calculateHash(tasks, errs, hc, chunksOf(tasks, {{a, false, 0}, {a, true, 0}, {a, true, 8}}));
  EXPECT_TRUE(collect(*out).empty());
  // The sending task belongs to the same group, so this wait also depends on its remaining chunks
  // having been taken. The error is read only afterwards.
  tasks.wait();
  EXPECT_EQ(errs.error(), Error("digest update: failed"));
}

// Once the run has failed elsewhere, a segment the stream left open is
// partial: it is dropped, and the whole ones before it are kept.
TEST(SegmentHasher, OpenSegmentIsDroppedOnceTheRunHasFailed) {
  hashContainer hc{newDigestEngine(digestAlgorithm::md5), "md5"};
  firstError errs;
  // The error is set before hashing starts, so it is already there when the stream ends with the
  // second segment open. The first segment was closed by its mark and must still come out.
  errs.set("read img.dd at sector 0 (byte 16): Input/output error");
  taskGroup tasks;
  std::vector<segment> got = collect(*calculateHash(tasks, errs, hc, chunksOf(tasks, {{a, true, 0}, {b, false, 8}})));
  ASSERT_EQ(got.size(), 1u);
  expectSegment(got[0], 0, a);
}

}  // namespace
