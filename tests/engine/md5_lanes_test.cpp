// One suite for every MD5 kernel this CPU offers (the others are skipped):
// the RFC 1321 vectors, streams of random lengths fed in random chunks
// through every lane count, every short length in every lane, and a lane
// fed alone, checked against the library's digest.
#include "engine/md5_lanes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "engine/lane_hasher.h"
#include "testing/reference_digest.h"

namespace {

// The lane's digest; a failure fails the test.
md5Digest finished(md5Lanes& md5, int lane) {
  md5Digest digest{};
  Error err = md5.finish(lane, &digest);
  EXPECT_FALSE(err) << *err;
  return digest;
}

std::span<const uint8_t> bytesOf(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

std::string hexOf(std::span<const uint8_t> digest) {
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  for (uint8_t b : digest) {
    hex += digits[b >> 4];
    hex += digits[b & 15];
  }
  return hex;
}

class Md5LanesTest : public testing::TestWithParam<md5Kernel> {
 protected:
  void SetUp() override {
    if (!md5KernelAvailable(GetParam())) GTEST_SKIP() << "this CPU lacks " << md5KernelName(GetParam());
  }
};

struct knownAnswer {
  std::string message;
  const char* digest;
};

// RFC 1321, appendix A.5.
const knownAnswer kRfc1321Suite[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};
constexpr int kSuiteSize = static_cast<int>(std::size(kRfc1321Suite));

// Lane i hashes vector (i + shift) % 7, all lanes in one call; shifted
// again, the same lanes hash other vectors after finishing.
TEST_P(Md5LanesTest, Rfc1321SuiteInEveryLane) {
  md5Lanes md5(GetParam());
  for (int shift = 0; shift < 2; shift++) {
    std::vector<std::span<const uint8_t>> data;
    for (int lane = 0; lane < md5.lanes(); lane++)
      data.push_back(bytesOf(kRfc1321Suite[(lane + shift) % kSuiteSize].message));
    ASSERT_FALSE(md5.update(data));
    for (int lane = 0; lane < md5.lanes(); lane++) {
      const knownAnswer& v = kRfc1321Suite[(lane + shift) % kSuiteSize];
      SCOPED_TRACE("lane " + std::to_string(lane) + ": \"" + v.message + "\"");
      EXPECT_EQ(hexOf(finished(md5, lane)), v.digest);
    }
  }
}

// Random streams in the first laneCount lanes, fed in random chunks, each
// call a bulk update of all lanes (some idle) or an update of one lane;
// a lane that ends is checked and starts the next stream at once.
class streamDriver {
 public:
  streamDriver(md5Lanes& md5, const std::vector<uint8_t>& pool, uint64_t seed)
      : md5_(md5), pool_(pool), random_(seed) {}

  void run(int laneCount, int streamsPerLane) {
    std::vector<stream> lanes(laneCount);
    std::vector<int> left(laneCount, streamsPerLane);
    for (stream& s : lanes) s = newStream();
    while (std::any_of(left.begin(), left.end(), [](int n) { return n > 0; })) {
      feedRound(lanes);
      for (int lane = 0; lane < laneCount; lane++) {
        if (left[lane] == 0 || lanes[lane].fed < lanes[lane].bytes.size()) continue;
        check(lane, lanes[lane]);
        // A lane done with its streams stays idle: an empty stream fed nothing.
        lanes[lane] = --left[lane] > 0 ? newStream() : stream{};
      }
    }
  }

 private:
  struct stream {
    std::span<const uint8_t> bytes;
    size_t fed = 0;
  };

  // Mostly the lengths around block and padding edges, some up to 64 KiB,
  // a few of megabytes.
  size_t randomLength() {
    static const size_t edges[] = {0, 1, 55, 56, 57, 63, 64, 65, 119, 120, 127, 128, 129, 1000, 4096};
    const int kind = pick(100);
    if (kind < 70) return edges[pick(std::size(edges))];
    if (kind < 97) return pick(65536);
    return pick(3 << 20);
  }

  stream newStream() {
    const size_t length = randomLength();
    return {std::span(pool_).subspan(pick(pool_.size() - length + 1), length)};
  }

  // Chunks of nothing, of a few bytes, or of many blocks.
  size_t randomChunk(const stream& s) {
    const size_t left = s.bytes.size() - s.fed;
    const int kind = pick(4);
    if (kind == 0) return 0;
    if (kind == 1) return std::min(left, pick(70));
    return std::min(left, pick(kind == 2 ? 8192 : 1 << 20));
  }

  void feedRound(std::vector<stream>& lanes) {
    std::vector<std::span<const uint8_t>> chunks;
    for (stream& s : lanes) {
      const size_t n = randomChunk(s);
      chunks.push_back(s.bytes.subspan(s.fed, n));
      s.fed += n;
    }
    if (pick(2) == 0) {
      ASSERT_FALSE(md5_.update(chunks));
      return;
    }
    for (size_t lane = 0; lane < chunks.size(); lane++)
      ASSERT_FALSE(md5_.update(static_cast<int>(lane), chunks[lane]));
  }

  void check(int lane, const stream& s) {
    SCOPED_TRACE("lane " + std::to_string(lane) + ", " + std::to_string(s.bytes.size()) + " bytes");
    EXPECT_EQ(hexOf(finished(md5_, lane)), hexOf(referenceDigest("md5", s.bytes)));
  }

  size_t pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random_); }

  md5Lanes& md5_;
  const std::vector<uint8_t>& pool_;
  std::mt19937_64 random_;
};

std::vector<uint8_t> randomPool(size_t size) {
  std::mt19937_64 random(1321);
  std::vector<uint8_t> pool(size);
  for (uint8_t& b : pool) b = static_cast<uint8_t>(random());
  return pool;
}

TEST_P(Md5LanesTest, MatchesLibraryOverRandomStreamsAndEveryLaneCount) {
  static const std::vector<uint8_t> pool = randomPool(4 << 20);
  md5Lanes md5(GetParam());
  for (int laneCount = 1; laneCount <= md5.lanes(); laneCount++) {
    SCOPED_TRACE(std::to_string(laneCount) + " lanes");
    streamDriver(md5, pool, 1000 + laneCount).run(laneCount, 3);
  }
}

// The common case: every lane fed 256 KiB at a time in one call, with
// streams of different lengths, so that lanes drop out one after another.
TEST_P(Md5LanesTest, MatchesLibraryWhenLanesEndOneAfterAnother) {
  static const std::vector<uint8_t> pool = randomPool(4 << 20);
  md5Lanes md5(GetParam());
  const size_t chunk = 256 << 10;
  std::vector<std::span<const uint8_t>> streams;
  for (int lane = 0; lane < md5.lanes(); lane++)
    streams.push_back(std::span(pool).subspan(lane * 4099, 2 * chunk + 1000 * lane + 1));
  for (size_t at = 0; at < streams.back().size(); at += chunk) {
    std::vector<std::span<const uint8_t>> chunks;
    for (auto s : streams)
      chunks.push_back(s.subspan(std::min(at, s.size()), std::min(chunk, s.size() - std::min(at, s.size()))));
    ASSERT_FALSE(md5.update(chunks));
  }
  for (int lane = 0; lane < md5.lanes(); lane++) {
    SCOPED_TRACE("lane " + std::to_string(lane));
    EXPECT_EQ(hexOf(finished(md5, lane)), hexOf(referenceDigest("md5", streams[lane])));
  }
}

// Every length from 0 to 200 bytes in every lane, through the block and
// padding edges: in each call lane i has (n + 37 i) % 201 bytes from an
// offset of its own, so that lanes end their blocks, and their padding,
// apart from one another, in either group of a kernel's lanes.
TEST_P(Md5LanesTest, MatchesLibraryForEveryShortLengthInEveryLane) {
  static const std::vector<uint8_t> pool = randomPool(1 << 16);
  md5Lanes md5(GetParam());
  for (size_t n = 0; n <= 200; n++) {
    std::vector<std::span<const uint8_t>> data;
    for (int lane = 0; lane < md5.lanes(); lane++)
      data.push_back(std::span(pool).subspan(1001 * lane + n, (n + 37 * lane) % 201));
    ASSERT_FALSE(md5.update(data));
    for (int lane = 0; lane < md5.lanes(); lane++) {
      SCOPED_TRACE("lane " + std::to_string(lane) + ", " + std::to_string(data[lane].size()) + " bytes");
      EXPECT_EQ(hexOf(finished(md5, lane)), hexOf(referenceDigest("md5", data[lane])));
    }
  }
}

// One lane hashes many blocks alone between two calls that feed every lane:
// the idle lanes, in its group and in the other, keep their streams.
TEST_P(Md5LanesTest, LaneFedAloneLeavesTheOthersStreams) {
  static const std::vector<uint8_t> pool = randomPool(1 << 16);
  const size_t aloneSize = 64 * 40 + 3;
  md5Lanes md5(GetParam());
  for (int alone = 0; alone < md5.lanes(); alone++) {
    SCOPED_TRACE("lane " + std::to_string(alone) + " alone");
    std::vector<std::span<const uint8_t>> head, tail, whole;
    for (int lane = 0; lane < md5.lanes(); lane++) {
      const size_t at = 997 * lane + alone, headSize = 64 + 9 * lane;
      const size_t middle = lane == alone ? aloneSize : 0;
      whole.push_back(std::span(pool).subspan(at, headSize + middle + 70));
      head.push_back(whole.back().first(headSize));
      tail.push_back(whole.back().subspan(headSize + middle));
    }
    ASSERT_FALSE(md5.update(head));
    ASSERT_FALSE(md5.update(alone, whole[alone].subspan(head[alone].size(), aloneSize)));
    ASSERT_FALSE(md5.update(tail));
    for (int lane = 0; lane < md5.lanes(); lane++) {
      SCOPED_TRACE("lane " + std::to_string(lane));
      EXPECT_EQ(hexOf(finished(md5, lane)), hexOf(referenceDigest("md5", whole[lane])));
    }
  }
}

// Misuse comes back as an error and changes nothing.
TEST_P(Md5LanesTest, LanesOutOfRangeAreErrors) {
  md5Lanes md5(GetParam());
  const uint8_t byte = 'a';
  md5Digest digest{};
  EXPECT_EQ(md5.update(md5.lanes(), {&byte, 1}), "md5Lanes: lane " + std::to_string(md5.lanes()) + " of " +
                                                     std::to_string(md5.lanes()));
  EXPECT_EQ(md5.finish(-1, &digest), "md5Lanes: lane -1 of " + std::to_string(md5.lanes()));
  std::vector<std::span<const uint8_t>> tooMany(static_cast<size_t>(md5.lanes()) + 1);
  EXPECT_EQ(md5.update(tooMany), "md5Lanes: " + std::to_string(tooMany.size()) + " streams for " +
                                     std::to_string(md5.lanes()) + " lanes");
  EXPECT_EQ(hexOf(finished(md5, 0)), hexOf(referenceDigest("md5", {})));
}

// The lane hasher of the widest kernel gives a stream that begins with at
// most two lanes fed to the library, and the streams begun with more to the
// kernel; either way every digest is the stream's, while lonely and
// accompanied streams go on side by side and lanes are used again.
TEST(Md5LaneHasher, LonelyAndAccompaniedStreamsAlike) {
  static const std::vector<uint8_t> pool = randomPool(4 << 20);
  std::unique_ptr<laneHasher> h = newLaneHasher(digestAlgorithm::md5, preferredLanes(digestAlgorithm::md5));
  const auto lanes = static_cast<size_t>(h->lanes());
  std::vector<std::vector<uint8_t>> fed(lanes);
  auto step = [&](const std::vector<size_t>& which, size_t bytes, size_t at) {
    std::vector<std::span<const uint8_t>> data(lanes);
    for (size_t lane : which) {
      data[lane] = std::span(pool).subspan((at + 7919 * lane) % (pool.size() - bytes), bytes);
      fed[lane].insert(fed[lane].end(), data[lane].begin(), data[lane].end());
    }
    ASSERT_FALSE(h->update(data));
  };
  auto expectDigest = [&](size_t lane) {
    SCOPED_TRACE("lane " + std::to_string(lane));
    std::vector<uint8_t> digest;
    ASSERT_FALSE(h->finish(static_cast<int>(lane), &digest));
    EXPECT_EQ(hexOf(digest), hexOf(referenceDigest("md5", fed[lane])));
    fed[lane].clear();
  };
  std::vector<size_t> all(lanes);
  for (size_t i = 0; i < lanes; i++) all[i] = i;
  step({0}, 100000, 1);                        // lane 0 alone: the library's
  step(all, 65536 + 3, 2);                     // the others join, in the kernel
  step({0, lanes - 1}, 4096, 3);
  expectDigest(0);
  step({0}, 777, 4);                           // lane 0 again, begun alone among busy lanes
  step(all, 8192, 5);
  for (size_t i = 0; i < lanes; i++) expectDigest(i);
  step({1, 2}, 300000, 6);                     // two begun together: both the library's
  step(all, 1000, 7);
  for (size_t i = 0; i < lanes; i++) expectDigest(i);
}

INSTANTIATE_TEST_SUITE_P(Kernels, Md5LanesTest,
                         testing::Values(md5Kernel::library, md5Kernel::avx2, md5Kernel::avx512),
                         [](const testing::TestParamInfo<md5Kernel>& info) {
                           return md5KernelName(info.param);
                         });

}  // namespace
