#include "engine/bad_sectors.h"

#include <gtest/gtest.h>

#include "engine/hash_ranges.h"
#include "engine/hash_registry.h"
#include "testing/fake_input.h"
#include "testing/ranges.h"
#include "testing/reference_digest.h"

namespace {

constexpr int64_t MiB = 1024 * 1024;
constexpr int64_t kSegment = 3 * MiB;
// Three segments, the last one of 1 MiB and a partial last sector: its
// sector 14336 holds 200 bytes.
constexpr int64_t kImageSize = 7 * MiB + 200;
constexpr int64_t kLastSector = kImageSize / kSectorSize;

struct badSpec {
  int64_t first;
  int64_t last;
  int failures = fakeInput::kSticky;
};

struct badCase {
  const char* name;
  std::vector<badSpec> bad;
  std::vector<sectorRun> unreadable;  // the map, by hand
  int64_t logicalSector = 0;          // 0: a file
};

const badCase kCases[] = {
    {"one sector inside a block", {{1000, 1000}}, {{1000, 1000}}},
    {"a run across two blocks", {{4094, 4099}}, {{4094, 4099}}},
    {"a run across two segments", {{6140, 6150}}, {{6140, 6150}}},
    {"the very last sector, partial", {{kLastSector, kLastSector}}, {{kLastSector, kLastSector}}},
    {"a whole bad segment", {{12288, kLastSector}}, {{12288, kLastSector}}},
    {"transient sectors read on the second try", {{3000, 3003, 1}, {9000, 9000, 1}}, {}},
    {"sticky and transient side by side", {{500, 501, 1}, {502, 502}, {503, 503, 1}}, {{502, 502}}},
    {"adjacent scripts merge into one run", {{7000, 7001}, {7002, 7005}}, {{7000, 7005}}},
    {"one bad 512-byte sector fails its whole 4096-byte sector", {{801, 801}}, {{800, 807}}, 4096},
    {"no bad sector", {}, {}},
};

fakeInput imageOf(const badCase& c) {
  fakeInput image = fakeInput::patterned("disk.dd", kImageSize);
  for (const badSpec& b : c.bad) image.badSectors(b.first, b.last, b.failures);
  if (c.logicalSector) image.logicalSector(c.logicalSector);
  return image;
}

std::vector<readRange> segmentRanges() {
  std::vector<readRange> ranges;
  for (int64_t at = 0; at < kImageSize; at += kSegment) ranges.push_back({at, std::min(kSegment, kImageSize - at)});
  return ranges;
}

// The oracle: the image's bytes with the mapped sectors zeroed, digested by
// the reference library segment by segment.
std::vector<segment> expectedSegments(const std::string& algorithm, const std::vector<sectorRun>& unreadable) {
  static const std::vector<uint8_t> image = fakeInput::patternBytes(0, kImageSize);
  std::vector<uint8_t> bytes = image;
  for (const sectorRun& run : unreadable) {
    int64_t end = std::min((run.last + 1) * kSectorSize, kImageSize);
    std::fill(bytes.begin() + run.first * kSectorSize, bytes.begin() + end, 0);
  }
  std::vector<segment> want;
  for (const readRange& r : segmentRanges()) {
    segment s{r.start, r.length, referenceDigest(algorithm, {bytes.data() + r.start, size_t(r.length)}), {}};
    for (const sectorRun& run : unreadable) {
      int64_t first = std::max(run.first, r.start / kSectorSize);
      int64_t last = std::min(run.last, (r.start + r.length - 1) / kSectorSize);
      if (first <= last) s.unreadable.push_back({first, last});
    }
    want.push_back(s);
  }
  return want;
}

struct hashed {
  std::vector<std::vector<segment>> segments;  // per algorithm
  Error error;
};

hashed hashImage(inputFile& image, int jobs, badSectorPolicy policy, const std::vector<std::string>& names) {
  std::vector<hashContainer> containers;
  EXPECT_EQ(getHashContainersByNames(names, &containers), std::nullopt);
  firstError errs;
  taskGroup tasks;
  std::vector<chanPtr<segment>> out = hashRanges(tasks, errs, image, jobs, containers,
                                                 rangesOf(tasks, segmentRanges()), nullptr, kImageSize, policy);
  // Every channel at once: the hashers of one read go in lock-step.
  hashed h;
  h.segments.resize(out.size());
  for (size_t i = 0; i < out.size(); i++) {
    tasks.start([ch = out[i], &got = h.segments[i]] {
      while (std::optional<segment> s = ch->receive()) got.push_back(std::move(*s));
    });
  }
  tasks.wait();
  h.error = errs.error();
  return h;
}

void expectSame(const std::vector<segment>& got, const std::vector<segment>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); i++) {
    SCOPED_TRACE("segment " + std::to_string(i));
    EXPECT_EQ(got[i].start, want[i].start);
    EXPECT_EQ(got[i].length, want[i].length);
    EXPECT_EQ(got[i].hash, want[i].hash);
    EXPECT_EQ(got[i].unreadable, want[i].unreadable);
  }
}

TEST(BadSectors, ZeroReadsUnreadableSectorsAsZerosAndListsThem) {
  const std::vector<std::string> names = {"md5", "sha256"};
  for (const badCase& c : kCases) {
    std::vector<std::vector<segment>> want;
    for (const std::string& name : names) want.push_back(expectedSegments(name, c.unreadable));
    for (int jobs : {1, 4}) {
      SCOPED_TRACE(std::string(c.name) + ", jobs " + std::to_string(jobs));
      fakeInput image = imageOf(c);
      hashed h = hashImage(image, jobs, badSectorPolicy::zero, names);
      EXPECT_EQ(h.error, std::nullopt);
      ASSERT_EQ(h.segments.size(), names.size());
      for (size_t i = 0; i < names.size(); i++) expectSame(h.segments[i], want[i]);
    }
  }
}

// Stop reports the first sector that stays unreadable, exactly; a block
// whose every sector reads on the second try is still reported where its
// read failed.
TEST(BadSectors, StopNamesTheFirstUnreadableSector) {
  struct stopCase {
    std::vector<badSpec> bad;
    int64_t logicalSector;
    const char* report;
  };
  const stopCase cases[] = {
      {{{1000, 1003}}, 0, "read disk.dd at sector 1000 (byte 512000): Input/output error"},
      {{{4094, 4099}, {5000, 5000}}, 0, "read disk.dd at sector 4094 (byte 2096128): Input/output error"},
      {{{kLastSector, kLastSector}}, 0, "read disk.dd at sector 14336 (byte 7340032): Input/output error"},
      {{{801, 801}}, 4096, "read disk.dd at sector 800 (byte 409600): Input/output error"},
      {{{3000, 3000, 1}}, 0, "read disk.dd at sector 3000 (byte 1536000): Input/output error"},
  };
  for (const stopCase& c : cases) {
    for (int jobs : {1, 4}) {
      SCOPED_TRACE(std::string(c.report) + ", jobs " + std::to_string(jobs));
      fakeInput image = fakeInput::patterned("disk.dd", kImageSize);
      for (const badSpec& b : c.bad) image.badSectors(b.first, b.last, b.failures);
      if (c.logicalSector) image.logicalSector(c.logicalSector);
      EXPECT_EQ(hashImage(image, jobs, badSectorPolicy::stop, {"md5"}).error, std::string(c.report));
    }
  }
}

// What it costs: a failed 2 MiB block read is narrowed down by halves, so
// a bad region of N sectors takes O(N) reads, a lone bad sector a few
// dozen, never one read per sector of the block.
TEST(BadSectors, ABadRegionCostsReadsInProportionToItsSize) {
  struct costCase {
    int64_t first;
    int64_t last;
    size_t mostReads;
  };
  const costCase cases[] = {
      {1000, 1000, 40},           // 2 tries of the sector, 2 per level of halving
      {1000, 1999, 3 * 1000 + 40},
      {4000, 9999, 3 * 6000 + 80},  // across blocks and segments
  };
  for (const costCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.first) + "-" + std::to_string(c.last));
    fakeInput image = fakeInput::patterned("disk.dd", kImageSize);
    image.badSectors(c.first, c.last);
    hashed h = hashImage(image, 1, badSectorPolicy::zero, {"md5"});
    EXPECT_EQ(h.error, std::nullopt);
    EXPECT_LE(image.readsAt().size(), c.mostReads);
    // Every bad sector was tried on its own twice.
    EXPECT_GE(image.failedReads(), 2 * (c.last - c.first + 1));
  }
}

TEST(BadSectors, RunsMergeWhereTheyTouch) {
  std::vector<sectorRun> runs;
  appendRun(runs, {1, 2});
  appendRun(runs, {3, 3});
  appendRun(runs, {3, 5});
  appendRun(runs, {7, 8});
  EXPECT_EQ(runs, (std::vector<sectorRun>{{1, 5}, {7, 8}}));
  EXPECT_EQ(sectorsIn(runs), 7);
}

TEST(BadSectors, PolicyWords) {
  EXPECT_EQ(badSectorPolicyNamed("stop"), badSectorPolicy::stop);
  EXPECT_EQ(badSectorPolicyNamed("zero"), badSectorPolicy::zero);
  EXPECT_EQ(badSectorPolicyNamed("Zero"), std::nullopt);
  EXPECT_EQ(badSectorPolicyName(badSectorPolicy::zero), "zero");
}

// An error that is not the medium's stops the run as before, at the byte
// where the read failed, whatever the policy.
TEST(BadSectors, OtherReadErrorsStopTheRunAsBefore) {
  fakeInput image = fakeInput::patterned("disk.dd", kImageSize);
  image.errorAt(3 * MiB + 100, "read disk.dd: No such device");
  EXPECT_EQ(hashImage(image, 1, badSectorPolicy::zero, {"md5"}).error,
            std::string("read disk.dd at sector 6144 (byte 3145828): No such device"));
}

// A drive that goes away during the run (unplugged) is no run of bad
// sectors: its reads fail with an error that is not the medium's, or, as
// Linux removes a block device, meet the end of a drive of size 0. Zero
// then stops the run with that error instead of reading the rest of the
// drive as zeros, also when it goes while a bad region is read sector by
// sector. With several jobs, which lane's read meets it first is the
// scheduler's choice: the sector named is the first lane's.
TEST(BadSectors, ADriveThatGoesAwayStopsTheRunInsteadOfReadingAsZeros) {
  struct goneCase {
    const char* name;
    int64_t goneAt;    // byte
    std::string text;  // empty: the Linux way
    const char* reportOneJob;
    const char* reportEnd;
  };
  const std::string sizeChange = "input file changed size during the run: 7340232 bytes at the start, 0 bytes now";
  const goneCase cases[] = {
      {"ENODEV between blocks", 5 * MiB, "read disk.dd: No such device",
       "read disk.dd at sector 10240 (byte 5242880): No such device", ": No such device"},
      {"ENXIO inside the bad region", 1050 * kSectorSize, "read disk.dd: No such device or address",
       "read disk.dd at sector 1050 (byte 537600): No such device or address", ": No such device or address"},
      {"size 0 inside the bad region", 1050 * kSectorSize, "", sizeChange.c_str(), sizeChange.c_str()},
  };
  for (const goneCase& c : cases) {
    for (int jobs : {1, 4}) {
      SCOPED_TRACE(std::string(c.name) + ", jobs " + std::to_string(jobs));
      fakeInput image = fakeInput::patterned("disk.dd", kImageSize);
      image.badSectors(1000, 1100).vanishesAt(c.goneAt, c.text);
      hashed h = hashImage(image, jobs, badSectorPolicy::zero, {"md5"});
      ASSERT_TRUE(h.error.has_value());
      if (jobs == 1) {
        EXPECT_EQ(*h.error, c.reportOneJob);
      } else {
        std::string end = c.reportEnd;
        EXPECT_EQ(h.error->substr(h.error->size() - std::min(end.size(), h.error->size())), end) << *h.error;
      }
      // The bad region's own reads (as in the cost test); the rest of the
      // drive read as zeros would take thousands more.
      EXPECT_LE(image.failedReads(), 3 * 101 + 40);
    }
  }
}

}  // namespace
