#include "engine/segment_workers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <set>
#include <thread>

#include "base/cores.h"
#include "engine/lane_hasher.h"
#include "engine/segment_order.h"
#include "testing/fake_input.h"
#include "testing/reference_digest.h"

namespace {

chanPtr<readRange> rangesOf(taskGroup& tasks, std::vector<readRange> ranges,
                            std::shared_ptr<std::promise<void>> sent = nullptr) {
  chanPtr<readRange> ch = makeChannel<readRange>();
  tasks.start([ch, ranges, sent] {
    for (const readRange& r : ranges) ch->send(r);
    ch->close();
    if (sent) sent->set_value();
  });
  return ch;
}

const char* nameOf(digestAlgorithm a) {
  switch (a) {
    case digestAlgorithm::md5: return "md5";
    case digestAlgorithm::sha1: return "sha1";
    case digestAlgorithm::sha224: return "sha224";
    case digestAlgorithm::sha256: return "sha256";
    case digestAlgorithm::sha384: return "sha384";
    case digestAlgorithm::sha512: return "sha512";
  }
  return "";
}

// What the sequential reader and hasher deliver: one segment per range
// that has bytes in the input, covering the bytes that exist.
std::vector<segment> sequentialSegments(int64_t size, const std::vector<readRange>& ranges,
                                        digestAlgorithm a) {
  std::vector<segment> out;
  for (const readRange& r : ranges) {
    int64_t n = std::clamp<int64_t>(size - r.start, 0, r.length);
    if (n == 0) continue;
    out.push_back({r.start, n, referenceDigest(nameOf(a), fakeInput::patternBytes(r.start, n)), {}});
  }
  return out;
}

std::vector<segment> collect(channel<segment>& ch) {
  std::vector<segment> got;
  while (std::optional<segment> s = ch.receive()) got.push_back(std::move(*s));
  return got;
}

void expectSegments(const std::vector<segment>& got, const std::vector<segment>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); i++) {
    SCOPED_TRACE("segment " + std::to_string(i));
    EXPECT_EQ(got[i].start, want[i].start);
    EXPECT_EQ(got[i].length, want[i].length);
    EXPECT_EQ(got[i].hash, want[i].hash);
    EXPECT_FALSE(got[i].err);
  }
}

// Collects every channel on a thread of its own, so that one slow channel
// cannot hold back the others, as the writers of calc do.
std::vector<std::vector<segment>> collectAll(const std::vector<chanPtr<segment>>& chans) {
  std::vector<std::vector<segment>> got(chans.size());
  std::vector<std::thread> readers;
  for (size_t i = 0; i < chans.size(); i++) {
    readers.emplace_back([&, i] { got[i] = collect(*chans[i]); });
  }
  for (std::thread& t : readers) t.join();
  return got;
}

struct parallelCase {
  const char* name;
  int64_t fileSize;
  std::vector<readRange> ranges;
  workersPlan plan;
  std::vector<digestAlgorithm> algorithms;
};

// Contiguous segments of length seg over size bytes, as calc asks for them.
std::vector<readRange> contiguous(int64_t size, int64_t seg) {
  std::vector<readRange> out;
  for (int64_t s = 0; s < size; s += seg) out.push_back({s, std::min(seg, size - s)});
  return out;
}

TEST(SegmentWorkers, DeliverWhatTheSequentialPipelineDelivers) {
  const std::vector<digestAlgorithm> md5 = {digestAlgorithm::md5};
  const std::vector<digestAlgorithm> two = {digestAlgorithm::md5, digestAlgorithm::sha1};
  const parallelCase cases[] = {
      {"one worker, contiguous", 1000, contiguous(1000, 96), {1, 1, 32, 4}, md5},
      {"three workers, two algorithms", 1000, contiguous(1000, 96), {3, 1, 32, 6}, two},
      {"window of one", 700, contiguous(700, 50), {4, 1, 16, 1}, md5},
      {"lanes of different lengths end at different times", 5000,
       {{0, 700}, {700, 30}, {730, 2000}, {2730, 1}, {2731, 2269}, {0, 5000}}, {2, 3, 64, 12}, two},
      {"verify's ranges: any order, gaps and overlaps", 4096,
       {{3584, 512}, {0, 1024}, {512, 1536}, {3072, 512}, {0, 512}}, {3, 2, 100, 8},
       {digestAlgorithm::sha256}},
      {"ranges past the end: cut, or no segment at all", 1000,
       {{512, 1024}, {1024, 512}, {0, 512}, {2048, 512}}, {2, 1, 128, 4}, md5},
      {"zero-length ranges give no segment", 300, {{0, 0}, {0, 100}, {100, 0}, {100, 200}},
       {2, 2, 64, 4}, md5},
      {"no range at all", 300, {}, {2, 1, 64, 4}, md5},
      {"many small ranges, many workers", 4000, contiguous(4000, 7), {8, 2, 5, 40}, two},
      // Where the CPU has one, the multi-lane MD5 kernel hashes these.
      {"md5 in the kernel's own lane count, lanes ending apart", 70000,
       {{0, 5000}, {5000, 64}, {5064, 30000}, {35064, 1}, {35065, 34935}, {100, 999}, {0, 70000},
        {69000, 2000}, {3, 4093}, {4096, 65}},
       {2, preferredLanes(digestAlgorithm::md5), 1000, 40}, two},
  };
  for (const parallelCase& c : cases) {
    SCOPED_TRACE(c.name);
    fakeInput file = fakeInput::patterned("image.dd", c.fileSize);
    std::atomic<int64_t> progressed{0};
    firstError errs;
    taskGroup tasks;
    auto chans = hashSegmentsInParallel(tasks, errs, file, c.algorithms, c.plan,
                                        rangesOf(tasks, c.ranges),
                                        [&](int64_t n) { progressed += n; });
    ASSERT_EQ(chans.size(), c.algorithms.size());
    std::vector<std::vector<segment>> got = collectAll(chans);
    int64_t delivered = 0;
    for (size_t a = 0; a < c.algorithms.size(); a++) {
      std::vector<segment> want = sequentialSegments(c.fileSize, c.ranges, c.algorithms[a]);
      expectSegments(got[a], want);
      delivered = 0;
      for (const segment& s : want) delivered += s.length;
    }
    EXPECT_EQ(progressed.load(), delivered) << "progress counts every byte hashed, once";
    tasks.wait();
    EXPECT_FALSE(errs.failed());
    EXPECT_EQ(file.reads().size(), file.readsAt().size()) << "positioned reads only";
    EXPECT_TRUE(file.seeks().empty());
  }
}

TEST(SegmentWorkers, AReadErrorDeliversTheSegmentsBeforeItThenReportsIt) {
  for (int workers : {1, 3}) {
    SCOPED_TRACE(std::to_string(workers) + " workers");
    fakeInput file = fakeInput::patterned("image.dd", 2000);
    file.errorAt(1234, "read image.dd: input/output error");
    std::vector<readRange> ranges = contiguous(2000, 200);
    auto producerDone = std::make_shared<std::promise<void>>();
    std::future<void> producerEnded = producerDone->get_future();
    firstError errs;
    taskGroup tasks;
    auto chans = hashSegmentsInParallel(tasks, errs, file, {digestAlgorithm::md5}, {workers, 1, 64, 4},
                                        rangesOf(tasks, ranges, producerDone), nullptr);
    std::vector<segment> got = collect(*chans[0]);
    EXPECT_EQ(errs.error(), "read image.dd at sector 2 (byte 1234): input/output error")
        << "recorded before the channels close, after the segments before it";
    // Ranges 0-5 come before the failed range 6: the workers that hold them
    // read on, so all of them are delivered, as with one reader, and no
    // range at or after the failure.
    std::vector<segment> want = sequentialSegments(2000, ranges, digestAlgorithm::md5);
    want.resize(6);
    expectSegments(got, want);
    EXPECT_EQ(producerEnded.wait_for(std::chrono::seconds(30)), std::future_status::ready)
        << "the range producer is not left blocked after a failure";
  }
}

// The failure reported is the first in the image, whichever is met first:
// one worker hashes ranges 0 and 1 side by side, and range 1's first block
// fails before range 0 reaches its bad sector in its third block.
TEST(SegmentWorkers, TheFailureReportedIsTheFirstInTheImage) {
  fakeInput file = fakeInput::patterned("image.dd", 8192).badSectors(5, 5).badSectors(8, 8);
  firstError errs;
  taskGroup tasks;
  auto chans = hashSegmentsInParallel(tasks, errs, file, {digestAlgorithm::md5}, {1, 2, 1024, 4},
                                      rangesOf(tasks, contiguous(8192, 4096)), nullptr);
  EXPECT_TRUE(collect(*chans[0]).empty());
  tasks.wait();
  EXPECT_EQ(errs.error(), "read image.dd at sector 5 (byte 2560): Input/output error");
}

TEST(SegmentWorkers, NoRangeIsReadMoreThanTheWindowAheadOfDelivery) {
  // Range 0 is held; the other worker may read ranges 1 and 2 of a window
  // of 3, and nothing further until range 0 has been delivered.
  fakeInput file = fakeInput::patterned("image.dd", 1000);
  file.holdReadsAt(0);
  std::vector<readRange> ranges = contiguous(1000, 100);
  firstError errs;
  taskGroup tasks;
  auto chans = hashSegmentsInParallel(tasks, errs, file, {digestAlgorithm::md5}, {2, 1, 100, 3},
                                      rangesOf(tasks, ranges), nullptr);
  file.awaitReadsAt({0, 100, 200});
  EXPECT_EQ(file.readsStarted(), (std::set<int64_t>{0, 100, 200}));
  file.release();
  expectSegments(collect(*chans[0]), sequentialSegments(1000, ranges, digestAlgorithm::md5));
}

// A few ranges go to as many workers, not into the lanes of one: here the
// worker that took range 0 is held inside its first read, and ranges 1 to 3
// are read meanwhile, by the other three workers.
TEST(SegmentWorkers, AFewRangesGoToAsManyWorkers) {
  constexpr int64_t kRange = 256 * 1024;
  fakeInput file = fakeInput::patterned("image.dd", 4 * kRange);
  file.holdReadsAt(0);
  std::vector<readRange> ranges = contiguous(4 * kRange, kRange);
  firstError errs;
  std::vector<segment> got;
  bool spread = false;
  {
    taskGroup tasks;
    auto chans = hashSegmentsInParallel(tasks, errs, file, {digestAlgorithm::md5}, {4, 4, 16 * 1024, 16},
                                        rangesOf(tasks, ranges), nullptr);
    auto others = std::async(std::launch::async, [&file] { file.awaitReadsAt({kRange, 2 * kRange, 3 * kRange}); });
    // Only a fault makes this wait run out: range 0's worker then holds the others in its lanes.
    spread = others.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    file.release();
    got = collect(*chans[0]);
  }
  EXPECT_TRUE(spread) << "ranges 1 to 3 waited for the worker held in range 0";
  EXPECT_FALSE(errs.error()) << *errs.error();
  expectSegments(got, sequentialSegments(4 * kRange, ranges, digestAlgorithm::md5));
}

// A range that falls behind (here held inside its read) holds the others
// to two rounds of ranges past it, one range per lane each, however wide
// the window of delivery: the segments hashed meanwhile wait for it, and
// one stop would lose them all.
TEST(SegmentWorkers, ARangeThatFallsBehindHoldsTheOthersToTwoRounds) {
  for (int workers : {2, 3}) {
    SCOPED_TRACE(std::to_string(workers) + " workers");
    fakeInput file = fakeInput::patterned("image.dd", 100 * 100);
    file.holdReadsAt(0);
    std::vector<readRange> ranges = contiguous(100 * 100, 100);
    firstError errs;
    taskGroup tasks;
    auto chans = hashSegmentsInParallel(tasks, errs, file, {digestAlgorithm::md5}, {workers, 1, 100, 100},
                                        rangesOf(tasks, ranges), nullptr);
    std::set<int64_t> begun;
    for (int64_t i = 0; i < 2 * workers; i++) begun.insert(100 * i);
    file.awaitReadsAt(begun);
    EXPECT_EQ(file.readsStarted(), begun);
    std::optional<segment> early = chans[0]->tryReceive();
    EXPECT_FALSE(early) << "nothing delivered before the range held";
    file.release();
    expectSegments(collect(*chans[0]), sequentialSegments(100 * 100, ranges, digestAlgorithm::md5));
    tasks.wait();
  }
}

// A failure of another stage (a writer on a full disk) stops every worker
// at its next block. Range 0 is held inside its read while the other worker
// fills the window with ranges 1 to 3; the failure comes, range 0 is let
// go, and no worker starts another read.
TEST(SegmentWorkers, AnotherStagesFailureStopsTheWorkersWithinOneBlock) {
  fakeInput file = fakeInput::patterned("image.dd", 100 * 1000);
  file.holdReadsAt(0);
  std::vector<readRange> ranges = contiguous(100 * 1000, 1000);
  firstError errs;
  taskGroup tasks;
  auto chans = hashSegmentsInParallel(tasks, errs, file, {digestAlgorithm::md5}, {2, 1, 1000, 4},
                                      rangesOf(tasks, ranges), nullptr);
  file.awaitReadsAt({0, 1000, 2000, 3000});
  errs.set("write out.csv: No space left on device");
  file.release();
  collect(*chans[0]);
  tasks.wait();
  EXPECT_EQ(file.readsStarted(), (std::set<int64_t>{0, 1000, 2000, 3000}));
  EXPECT_EQ(errs.error(), "write out.csv: No space left on device") << "the first error stays the run's";
}

// With the size taken at the start, the workers check it at the end as the
// sequential reader does, with the same words: an input that grew, or that
// has bytes after its old end while its size still reads the same, fails
// the run once every segment has been delivered.
TEST(SegmentWorkers, AnInputOfAnotherSizeAtTheEndFailsTheRun) {
  struct sizeCase {
    const char* name;
    int64_t bytes;
    int64_t statSize;
    Error err;
    size_t segments;
  };
  const sizeCase cases[] = {
      {"unchanged", 1000, -1, std::nullopt, 10},
      {"grown", 1100, -1, "input file changed size during the run: 1000 bytes at the start, 1100 bytes now", 10},
      {"bytes after the end, size unchanged", 1100, 1000,
       "input file changed size during the run: 1000 bytes at the start, 1001 bytes now", 10},
      {"shrunk", 950, -1, "input file changed size during the run: 1000 bytes at the start, 950 bytes now", 9},
  };
  for (const sizeCase& c : cases) {
    SCOPED_TRACE(c.name);
    fakeInput file = fakeInput::patterned("image.dd", c.bytes);
    file.statSizeIs(c.statSize);
    workersPlan plan{3, 2, 64, 24, 1000};
    firstError errs;
    taskGroup tasks;
    std::vector<readRange> ranges = contiguous(1000, 100);
    auto chans = hashSegmentsInParallel(tasks, errs, file, {digestAlgorithm::sha1}, plan, rangesOf(tasks, ranges),
                                        nullptr);
    std::vector<segment> got = collect(*chans[0]);
    tasks.wait();
    EXPECT_EQ(errs.error(), c.err);
    std::vector<segment> want = sequentialSegments(1000, ranges, digestAlgorithm::sha1);
    want.resize(c.segments);
    if (c.segments == 10) expectSegments(got, want);
  }
}

// On a device every read is whole sectors into aligned memory, whatever
// the ranges (verify's start at any 512-byte sector), so no read needs a
// buffer of its own; the segments are the sequential pipeline's.
TEST(SegmentWorkers, DeviceReadsAreWholeSectorsIntoAlignedLaneBuffers) {
  const int64_t size = 16 * 4096;
  const std::vector<readRange> ranges = {{512, 512},     {0, size},       {4096, 8192}, {1536, 20480},
                                         {60928, 4608}, {size - 512, 512}, {3584, 9728}};
  for (int64_t sector : {int64_t{512}, int64_t{4096}}) {
    SCOPED_TRACE(sector);
    fakeInput file = fakeInput::patterned("image.dd", size);
    file.logicalSector(sector);
    workersPlan plan = planForJobs(3, {digestAlgorithm::md5}, sector);
    plan.laneBlockSize = 8192;
    firstError errs;
    taskGroup tasks;
    auto chans = hashSegmentsInParallel(tasks, errs, file, {digestAlgorithm::md5}, plan, rangesOf(tasks, ranges),
                                        nullptr);
    expectSegments(collect(*chans[0]), sequentialSegments(size, ranges, digestAlgorithm::md5));
    tasks.wait();
    EXPECT_FALSE(errs.failed());
    EXPECT_EQ(file.misalignedReads(), 0);
  }
}

// A trial's workers read side by side in reads of the turns' size; their
// first reads come one after another, and none reads a second time before
// every worker's first read is in (here range 1's is held), so that the
// run can take them back before a disk that seeks pays a move per read. Once told to hand their ranges back (while
// range 1 is inside its first read), they stop at their next block: what
// is delivered is the sequential pipeline's segments of a first run of the
// ranges, without a failure, and no range is begun after.
TEST(SegmentWorkers, ATrialReadsInItsOwnSizeAndHandsItsRangesBack) {
  constexpr int64_t kRange = 64 * 1024;
  constexpr int64_t kSize = 8 * kRange;
  constexpr int64_t kSmall = 4096;
  for (bool handBack : {false, true}) {
    SCOPED_TRACE(handBack ? "handed back" : "read to the end");
    fakeInput file = fakeInput::patterned("image.dd", kSize);
    file.holdReadsAt(kRange);
    std::vector<readRange> ranges = contiguous(kSize, kRange);
    workersPlan plan{3, 1, 16 * 1024, 8};
    plan.turns = std::make_shared<readTurns>();
    plan.turns->sideBySideRead = kSmall;
    firstError errs;
    std::vector<segment> got;
    size_t readsWhenHandedBack = 0;
    {
      taskGroup tasks;
      auto chans = hashSegmentsInParallel(tasks, errs, file, {digestAlgorithm::md5}, plan, rangesOf(tasks, ranges),
                                          nullptr);
      file.awaitReadsAt({kRange});
      if (handBack) plan.turns->handBack = true;
      readsWhenHandedBack = file.readsAt().size();
      file.release();
      got = collect(*chans[0]);
    }
    EXPECT_FALSE(errs.error()) << *errs.error();
    std::vector<readCall> reads = file.readsAt();
    for (const readCall& r : reads) EXPECT_EQ(r.offered, kSmall) << r.offset;
    if (!handBack) {
      // Every worker's first read before any worker's second.
      ASSERT_GE(reads.size(), 3u);
      std::set<int64_t> first = {reads[0].offset, reads[1].offset, reads[2].offset};
      EXPECT_EQ(first, (std::set<int64_t>{0, kRange, 2 * kRange}));
      expectSegments(got, sequentialSegments(kSize, ranges, digestAlgorithm::md5));
      continue;
    }
    // Range 1 was held inside its first read: nothing from it on is delivered.
    EXPECT_LE(got.size(), 1u);
    std::vector<readRange> first(ranges.begin(), ranges.begin() + static_cast<std::ptrdiff_t>(got.size()));
    expectSegments(got, sequentialSegments(kSize, first, digestAlgorithm::md5));
    EXPECT_LE(file.readsAt().size(), readsWhenHandedBack + 3) << "each of the three workers stops at its next block";
  }
}


TEST(SegmentOrder, HoldsFinishedRangesUntilEveryEarlierOneIsDelivered) {
  segmentOrder order(3);
  EXPECT_EQ(order.handOut(), 0);
  EXPECT_EQ(order.handOut(), 1);
  EXPECT_EQ(order.handOut(), 2);
  EXPECT_FALSE(order.mayHandOut()) << "window of 3 full";
  order.finish(2, {segment{20, 1, {}, {}}});
  order.finish(1, {});
  EXPECT_FALSE(order.nextReady());
  EXPECT_FALSE(order.takeNext());
  order.finish(0, {segment{0, 1, {}, {}}});
  EXPECT_EQ(order.takeNext()->at(0).start, 0);
  EXPECT_TRUE(order.mayHandOut());
  EXPECT_TRUE(order.takeNext()->empty()) << "a range without bytes is delivered as nothing";
  EXPECT_EQ(order.takeNext()->at(0).start, 20);
  EXPECT_TRUE(order.allDelivered());
}

// How far every range is hashed, whether delivered or not.
TEST(SegmentOrder, KnowsHowFarEveryRangeIsHashed) {
  segmentOrder order(8);
  for (int i = 0; i < 5; i++) order.handOut();
  EXPECT_EQ(order.hashed(), 0);
  order.finish(1, {});
  order.finish(3, {});
  EXPECT_EQ(order.hashed(), 0) << "range 0 not finished";
  order.finish(0, {});
  EXPECT_EQ(order.hashed(), 2);
  order.finish(2, {});
  EXPECT_EQ(order.hashed(), 4) << "over ranges finished before";
  while (order.takeNext()) {
  }
  EXPECT_EQ(order.hashed(), 4) << "delivering moves nothing";
  order.finish(4, {});
  EXPECT_EQ(order.hashed(), 5);
}

TEST(SegmentWorkers, PlanForJobs) {
  workersPlan one = planForJobs(1, {digestAlgorithm::sha1});
  EXPECT_EQ(one.workers, 1);
  EXPECT_EQ(one.laneBlockSize, kReadBlockSize);
  workersPlan perCore = planForJobs(0, {digestAlgorithm::sha1});
  EXPECT_EQ(perCore.workers, platform::usableCores());
  for (int64_t unit : {1, 512, 4096, 65536}) {
    for (int jobs : {0, 2, 16, 64, 100, 256, 5000}) {
      SCOPED_TRACE(std::to_string(jobs) + " jobs, unit " + std::to_string(unit));
      workersPlan p = planForJobs(jobs, {digestAlgorithm::md5, digestAlgorithm::sha512}, unit);
      EXPECT_LE(p.bufferBytes(), 8 * 1024 * 1024) << "read buffers bounded, alignment room included";
      EXPECT_GE(p.bufferBytes(), p.workers * p.lanes * p.laneBlockSize);
      EXPECT_GE(p.window, p.workers * p.lanes) << "every lane can have a range";
      EXPECT_GE(p.lanes, 1);
      EXPECT_EQ(p.laneBlockSize % std::max<int64_t>(unit, 4096), 0) << "blocks of whole sectors";
      if (unit <= 4096 && jobs > 0) {
        EXPECT_EQ(p.workers, std::min(jobs, 256)) << "workers as asked";
      }
      workersPlan paced = planForJobs(jobs, {digestAlgorithm::md5, digestAlgorithm::sha512}, unit, true);
      EXPECT_EQ(paced.lanes, 1) << "reading sets the pace: one range per worker";
      EXPECT_EQ(paced.workers, p.workers);
      EXPECT_LE(paced.bufferBytes(), 8 * 1024 * 1024);
      EXPECT_GE(paced.window, paced.workers);
      EXPECT_EQ(paced.laneBlockSize % std::max<int64_t>(unit, 4096), 0);
    }
  }
  EXPECT_GT(planForJobs(4, {digestAlgorithm::md5}).lanes, 1) << "without it, MD5 hashes ranges side by side";
}

}  // namespace

namespace {

// Where the storage may seek, every read is long enough that a seek is a
// small share of it, and all of them together stay within 32 MiB.
TEST(SegmentWorkers, PlanForSeekingStorage) {
  constexpr int64_t MiB = 1024 * 1024;
  for (int64_t unit : {1, 512, 4096, 65536}) {
    for (int jobs : {0, 1, 2, 8, 15, 16, 64, 256}) {
      SCOPED_TRACE(std::to_string(jobs) + " jobs, unit " + std::to_string(unit));
      workersPlan p = planForSeekingStorage(jobs, {digestAlgorithm::md5, digestAlgorithm::sha1}, unit);
      EXPECT_LE(p.bufferBytes(), 32 * MiB) << "read buffers bounded, alignment room included";
      EXPECT_GE(p.laneBlockSize, 2 * MiB) << "reads of several MiB";
      EXPECT_LE(p.laneBlockSize, 8 * MiB);
      EXPECT_EQ(p.laneBlockSize % unit, 0) << "blocks of whole sectors";
      EXPECT_EQ(p.lanes, 1) << "one range per worker: one position per worker";
      EXPECT_GE(p.workers, 1);
      EXPECT_LE(p.workers, 16);
      EXPECT_GE(p.window, p.workers);
      if (jobs > 0 && jobs <= 15) {
        EXPECT_EQ(p.workers, jobs) << "workers as asked";
      }
    }
  }
  EXPECT_EQ(planForSeekingStorage(4, {digestAlgorithm::md5}, 512).laneBlockSize, 8 * MiB - 512)
      << "few workers: the longest reads, their alignment room within the budget";
}

}  // namespace
