// Whole-image digests beside the segment hashes in one read: the digest of
// every byte in order, never reset at segment ends, and a reason instead of
// a digest when the ranges do not cover the image in order.
#include "engine/whole_digest.h"

#include <gtest/gtest.h>

#include <future>

#include "engine/hasher.h"
#include "engine/reader.h"
#include "testing/ranges.h"
#include "testing/fake_input.h"
#include "testing/reference_digest.h"

namespace {

// Blocks in receive() until the channel gives no further value, so it returns only once the
// sending stage has finished. An empty result means that nothing was sent.
std::vector<segment> collect(channel<segment>& ch) {
  std::vector<segment> got;
  while (std::optional<segment> s = ch.receive()) got.push_back(std::move(*s));
  return got;
}

// The name must be one that the lookup knows: front() needs an element, and EXPECT_FALSE records a
// lookup error without stopping the test. Each consumer below calls this for itself, so no two are
// handed the same container object.
hashContainer fresh(const std::string& name) {
  std::vector<hashContainer> got;
  EXPECT_FALSE(getHashContainersByNames({name}, &got));
  return got.front();
}

TEST(ContiguityCheck, SaysWhyRangesDoNotCoverTheImage) {
  struct orderCase {
    const char* title;
    std::vector<readRange> ranges;
    int64_t size;
    // An empty reason means that the ranges cover the image in order. Byte positions in a reason
    // are inclusive: {0, 10} then {15, 10} covers 0 to 9 and 15 to 24, which leaves 10 to 14.
    // Where several faults apply, the first one met is expected: {10, 15} before {0, 10} reports
    // the gap at 0, not the step back.
    std::string reason;
  };
  const std::vector<orderCase> cases = {
      {"in order, gapless", {{0, 10}, {10, 10}, {20, 5}}, 25, ""},
      {"gap inside", {{0, 10}, {15, 10}}, 25, "no listed range covers bytes 10 to 14."},
      {"gap at the start", {{10, 15}}, 25, "no listed range covers bytes 0 to 9."},
      {"short of the end", {{0, 10}, {10, 10}}, 25, "no listed range covers bytes 20 to 24."},
      {"nothing listed", {}, 25, "no listed range covers bytes 0 to 24."},
      {"overlap", {{0, 10}, {5, 20}}, 25, "the listed ranges overlap or go back at byte 5."},
      {"out of order", {{10, 15}, {0, 10}}, 25, "no listed range covers bytes 0 to 9."},
      {"back to the start", {{0, 25}, {0, 25}}, 25, "the listed ranges overlap or go back at byte 0."},
      {"beyond the end", {{0, 30}}, 25, "the listed ranges end at byte 30, beyond the image's 25 bytes."},
  };
  for (const orderCase& c : cases) {
    // A new check for each case, because range() builds on the ranges given before it.
    contiguityCheck check;
    for (const readRange& r : c.ranges) check.range(r.start, r.length);
    // The size comes in only here, after the last range, since a short or overlong end can't be
    // judged earlier.
    EXPECT_EQ(check.gapReason(c.size), c.reason) << c.title;
  }
}

// Two algorithms and their two whole digests: four consumers in lock-step.
TEST(WholeDigest, EqualsTheDigestOfTheWholeInputBesideTheSegmentHashes) {
  // Nothing divides evenly: ten segments of 96 bytes leave a last one of 40, and 96 bytes are 13
  // blocks of 7 and 5 over.
  const int64_t size = 1000;  // segments of 96 bytes in blocks of 7: chunks cut everywhere
  fakeInput input = fakeInput::patterned("img", size);
  taskGroup tasks;
  firstError errs;
  std::vector<readRange> ranges;
  for (int64_t s = 0; s < size; s += 96) ranges.push_back({s, std::min<int64_t>(96, size - s)});
  // The 4 asks for one chunk stream per consumer, and each stream below goes to exactly one of
  // them.
  std::vector<chanPtr<segmentChunk>> chunks = readFile(tasks, errs, input, 7, 4, rangesOf(tasks, ranges), nullptr);
  chanPtr<segment> md5Segments = calculateHash(tasks, errs, fresh("md5"), chunks[0]);
  chanPtr<segment> sha1Segments = calculateHash(tasks, errs, fresh("sha1"), chunks[1]);
  chanPtr<wholeDigest> md5Whole = digestWhole(tasks, errs, fresh("md5"), chunks[2], size);
  chanPtr<wholeDigest> sha1Whole = digestWhole(tasks, errs, fresh("sha1"), chunks[3], size);
  // Each stream is drained on its own, as calc's writers do.
  std::future<std::vector<segment>> md5Later =
      std::async(std::launch::async, [md5Segments] { return collect(*md5Segments); });
  // SHA-1 is drained here while the other thread drains MD5. Waiting on md5Later first would leave
  // the SHA-1 segments unread and could stall the shared read.
  std::vector<segment> sha1 = collect(*sha1Segments), md5 = md5Later.get();
  std::optional<wholeDigest> wholeMd5 = md5Whole->receive(), wholeSha1 = sha1Whole->receive();

  std::vector<uint8_t> all = fakeInput::patternBytes(0, size);
  ASSERT_TRUE(wholeMd5 && wholeSha1);
  EXPECT_EQ(wholeMd5->name, "md5");
  EXPECT_EQ(wholeMd5->hash, referenceDigest("md5", all));
  EXPECT_EQ(wholeSha1->hash, referenceDigest("sha1", all));
  EXPECT_EQ(wholeMd5->reason, "");
  ASSERT_EQ(md5.size(), ranges.size());
  ASSERT_EQ(sha1.size(), ranges.size());
  for (size_t i = 0; i < ranges.size(); i++) {
    std::vector<uint8_t> bytes = fakeInput::patternBytes(ranges[i].start, ranges[i].length);
    EXPECT_EQ(md5[i].hash, referenceDigest("md5", bytes)) << i;
    EXPECT_EQ(sha1[i].hash, referenceDigest("sha1", bytes)) << i;
  }
}

TEST(WholeDigest, RangesThatDoNotCoverTheImageGiveAReasonAndNoDigest) {
  fakeInput input = fakeInput::patterned("img", 300);
  taskGroup tasks;
  firstError errs;
  auto chunks = readFile(tasks, errs, input, 64, 1, rangesOf(tasks, {{0, 100}, {100, 100}, {250, 50}}), nullptr);
  // One consumer with one result, so receiving on this thread is enough.
  std::optional<wholeDigest> d = digestWhole(tasks, errs, fresh("sha256"), chunks[0], 300)->receive();
  ASSERT_TRUE(d);
  EXPECT_TRUE(d->hash.empty());
  // The last range does reach byte 300, so only the hole between 200 and 250 can give this reason.
  EXPECT_EQ(d->reason, "no listed range covers bytes 200 to 249.");
}

}  // namespace
