// The measurement of --jobs auto: the decision from figures, the text the
// case log gives it, and the probe itself run on an input in memory with a
// clock that says what each stretch took, so that either verdict comes
// deterministically; the segments are those of the one reader whichever
// wins, and the rest of the run is read as the verdict says.
#include "engine/jobs_probe.h"

#include <gtest/gtest.h>

#include <atomic>

#include <algorithm>
#include <set>
#include <thread>

#include "base/cores.h"
#include "testing/fake_input.h"
#include "testing/reference_digest.h"

namespace {

struct figuresCase {
  const char* title;
  probeFigures figures;
  bool parallel;
};

TEST(JobsProbe, ParallelOnlyWhereItReadFaster) {
  const figuresCase cases[] = {
      {"parallel six times as fast", {100, 6.0, 100, 1.0}, true},
      {"parallel slower", {100, 1.0, 100, 3.0}, false},
      {"a tie stays with the one reader", {100, 2.0, 200, 4.0}, false},
      {"more bytes in the parallel stretch, at a higher rate", {100, 1.0, 400, 2.0}, true},
      {"more bytes in the parallel stretch, at a lower rate", {100, 1.0, 400, 8.0}, false},
      {"both timed at nothing", {100, 0.0, 100, 0.0}, false},
      {"the one reader timed at nothing", {100, 0.0, 100, 1.0}, false},
  };
  for (const figuresCase& c : cases) {
    SCOPED_TRACE(c.title);
    EXPECT_EQ(parallelFaster(c.figures), c.parallel);
  }
}

struct clearlyCase {
  const char* title;
  probeFigures figures;
  bool clearly;
};

TEST(JobsProbe, TheOneReaderIsClearlyFasterAtTwiceTheWorkersRate) {
  const clearlyCase cases[] = {
      {"the workers at a third", {300, 1.0, 100, 1.0}, true},
      {"the workers at just under half", {201, 1.0, 100, 1.0}, true},
      {"the workers at half: not clearly", {200, 1.0, 100, 1.0}, false},
      {"the workers slower, not by half", {100, 1.0, 100, 1.5}, false},
      {"the workers faster", {100, 1.0, 300, 1.0}, false},
      {"the workers timed at nothing", {100, 1.0, 100, 0.0}, false},
  };
  for (const clearlyCase& c : cases) {
    SCOPED_TRACE(c.title);
    EXPECT_EQ(sequentialClearlyFaster(c.figures), c.clearly);
  }
}

TEST(JobsProbe, ALoopDeviceReadsFewAtOnce) {
  const std::pair<const char*, bool> cases[] = {
      {"loop0 over vda", true}, {"loop12 over storage not known", true}, {"vda", false}, {"fuse", false},
      {"nfs4", false}, {"dm-0", false}, {"", false},
  };
  for (const auto& [where, few] : cases) {
    SCOPED_TRACE(where);
    EXPECT_EQ(readsFewAtOnce(where), few);
  }
}

TEST(JobsProbe, StretchesAreASixteenthOfTheImageWithinBounds) {
  constexpr int64_t MiB = 1024 * 1024;
  EXPECT_EQ(probeStretchFor(4096 * MiB), kProbeBytes);
  EXPECT_EQ(probeStretchFor(256 * MiB), kProbeBytes);
  EXPECT_EQ(probeStretchFor(128 * MiB), 8 * MiB);
  EXPECT_EQ(probeStretchFor(64 * MiB), 4 * MiB);
  EXPECT_EQ(probeStretchFor(3 * MiB), MiB);
}

TEST(JobsProbe, RatesAndTheCaseLogText) {
  EXPECT_EQ(rateText(5'900'000'000, 1.0), "5.9 GB/s");
  EXPECT_EQ(rateText(1'100'000'000, 1.0), "1.1 GB/s");
  EXPECT_EQ(rateText(950'000'000, 1.0), "950 MB/s");
  EXPECT_EQ(rateText(4'000'000, 1.0), "4.0 MB/s");
  EXPECT_EQ(rateText(24'000'000'000, 2.0), "12 GB/s");

  jobsProbe probe;
  probe.workers = 8;
  probe.measured = true;
  probe.parallel = true;
  probe.figures = {1'100'000'000, 1.0, 5'900'000'000, 1.0};
  EXPECT_EQ(probeLogText(probe, "vda", "rotational vda"),
            "8 (auto: measured 5.9 GB/s parallel against 1.1 GB/s sequential on vda)");
  probe.parallel = false;
  probe.figures = {150'000'000, 1.0, 40'000'000, 1.0};
  EXPECT_EQ(probeLogText(probe, "loop0 over vda", "loop0 over rotational vda"),
            "1 (auto: measured 40 MB/s parallel against 150 MB/s sequential on loop0 over vda)");
  probe.measured = false;
  EXPECT_EQ(probeLogText(probe, "vda", "rotational vda"),
            "1 (auto: rotational vda, read by one reader: too short to measure)");
}

// A clock that gives each stretch the seconds listed, in the order the
// stretches are read: it is read at the start of the first and at the end
// of each.
stopwatch scripted(std::vector<double> seconds) {
  auto at = std::make_shared<std::chrono::steady_clock::time_point>();
  auto left = std::make_shared<std::vector<double>>(std::move(seconds));
  auto first = std::make_shared<bool>(true);
  return [at, left, first] {
    if (*first) {
      *first = false;
    } else if (!left->empty()) {
      *at += std::chrono::duration_cast<std::chrono::steady_clock::duration>(
          std::chrono::duration<double>(left->front()));
      left->erase(left->begin());
    }
    return *at;
  };
}

chanPtr<readRange> rangesOf(taskGroup& tasks, std::vector<readRange> ranges) {
  chanPtr<readRange> ch = makeChannel<readRange>();
  tasks.start([ch, ranges] {
    for (const readRange& r : ranges) ch->send(r);
    ch->close();
  });
  return ch;
}

std::vector<segment> collect(channel<segment>& ch) {
  std::vector<segment> got;
  while (std::optional<segment> s = ch.receive()) got.push_back(std::move(*s));
  return got;
}

struct probeCase {
  const char* title;
  std::vector<double> seconds;  // of the one reader's stretch, then the workers'
  std::vector<readRange> ranges;
  bool measured;
  bool parallel;
};

std::vector<readRange> contiguous(int64_t size, int64_t seg) {
  std::vector<readRange> out;
  for (int64_t s = 0; s < size; s += seg) out.push_back({s, std::min(seg, size - s)});
  return out;
}

// verify's ranges in any order: the last stretch begins at 0, where the one
// reader must read from 0 again whatever the workers did to the position.
std::vector<readRange> backwards(int64_t size, int64_t seg) {
  std::vector<readRange> out = contiguous(size, seg);
  std::reverse(out.begin(), out.end());
  return out;
}

// verify's ranges again: both stretches from the middle of the image, the
// rest beginning at 0, where a new one reader would not seek by itself.
std::vector<readRange> restFromZero(int64_t size, int64_t seg) {
  std::vector<readRange> all = contiguous(size, seg);
  std::vector<readRange> out(all.begin() + 20, all.begin() + 28);
  out.insert(out.end(), all.begin(), all.begin() + 20);
  out.insert(out.end(), all.begin() + 28, all.end());
  return out;
}

TEST(JobsProbe, TheFasterGoesOnAndTheSegmentsAreTheOneReadersWhicheverWins) {
  constexpr int64_t kStretch = 64 * 1024;
  constexpr int64_t kSize = 40 * kStretch + 1000;
  const probeCase cases[] = {
      {"the workers much faster", {6.0, 1.0}, contiguous(kSize, 16 * 1024), true, true},
      {"the one reader faster", {1.0, 6.0}, contiguous(kSize, 16 * 1024), true, false},
      {"the one reader faster, ranges backwards", {1.0, 6.0}, backwards(kSize, 16 * 1024), true, false},
      {"the workers faster, ranges backwards", {6.0, 1.0}, backwards(kSize, 16 * 1024), true, true},
      {"the one reader faster, the rest from 0", {1.0, 6.0}, restFromZero(kSize, 16 * 1024), true, false},
      {"all in the first stretch: never measured", {1.0, 1.0}, contiguous(kStretch / 2, 8 * 1024), false, false},
  };
  for (const probeCase& c : cases) {
    SCOPED_TRACE(c.title);
    int64_t size = std::max(c.ranges.front().start, c.ranges.back().start) + c.ranges.front().length;
    size = std::max(size, c.ranges.back().start + c.ranges.back().length);
    fakeInput input = fakeInput::patterned("image.dd", size);
    firstError errs;
    jobsProbe probe;
    probe.clock = scripted(c.seconds);
    probe.stretchBytes = kStretch;
    std::vector<hashContainer> containers = {
        {newDigestEngine(digestAlgorithm::md5), "md5", digestAlgorithm::md5},
        {newDigestEngine(digestAlgorithm::sha1), "sha1", digestAlgorithm::sha1}};
    std::vector<std::vector<segment>> got(containers.size());
    {
      taskGroup tasks;
      std::vector<chanPtr<segment>> out = hashRangesMeasured(tasks, errs, input, containers, rangesOf(tasks, c.ranges),
                                                             nullptr, size, badSectorPolicy::stop, probe);
      std::vector<std::thread> readers;
      for (size_t i = 0; i < out.size(); i++) readers.emplace_back([&, i] { got[i] = collect(*out[i]); });
      for (std::thread& t : readers) t.join();
    }
    ASSERT_FALSE(errs.error()) << *errs.error();
    EXPECT_EQ(probe.measured, c.measured);
    EXPECT_EQ(probe.parallel, c.parallel);
    for (size_t a = 0; a < containers.size(); a++) {
      ASSERT_EQ(got[a].size(), c.ranges.size());
      for (size_t i = 0; i < c.ranges.size(); i++) {
        SCOPED_TRACE(containers[a].name + " segment " + std::to_string(i));
        EXPECT_EQ(got[a][i].start, c.ranges[i].start);
        EXPECT_EQ(got[a][i].length, c.ranges[i].length);
        EXPECT_EQ(got[a][i].hash, referenceDigest(containers[a].name,
                                                  fakeInput::patternBytes(c.ranges[i].start, c.ranges[i].length)));
      }
    }
    // The last range is read as the verdict says: by the one reader's
    // reads or by the workers' positioned reads.
    int64_t last = c.ranges.back().start;
    auto startsAt = [last](const readCall& r) { return r.offset == last; };
    // (reads() logs both kinds.)
    std::vector<readCall> positioned = input.readsAt();
    auto atLast = std::count_if(positioned.begin(), positioned.end(), startsAt);
    bool byWorkers = atLast > 0;
    bool byReader = std::count_if(input.reads().begin(), input.reads().end(), startsAt) > atLast;
    EXPECT_EQ(byWorkers, c.parallel);
    EXPECT_EQ(byReader, !c.parallel);
  }
}

struct watchedCase {
  const char* title;
  std::vector<double> seconds;  // of the one reader's stretch, then at each of the workers' reads
  bool early;
};

// The workers are watched as they read: where their first reads come at
// less than half the one reader's rate, the one reader wins before their
// stretch ends, with the figures of those reads; the workers give their
// ranges back, and the one reader reads them again from their start and
// then the rest. Where they are slower but not by half,
// the whole stretch decides at its end. The segments are the one reader's
// either way.
TEST(JobsProbe, WorkersClearlySlowerLoseAtTheirFirstReads) {
  constexpr int64_t MiB = 1024 * 1024;
  constexpr int64_t kSize = 8 * MiB + 1000;
  constexpr int64_t kSideBySide = 256 * 1024;  // an eighth of the stretch, at least 256 KiB
  std::vector<double> slowerNotByHalf = {1.0, 0.05, 0.05, 0.05, 0.05, 0.05, 0.05, 0.05, 2.0};
  const watchedCase cases[] = {
      {"a sixth of the one reader's rate at the first reads", {1.0, 6.0}, true},
      {"slower, not by half: the stretch's end decides", slowerNotByHalf, false},
  };
  if (platform::usableCores() < 2) GTEST_SKIP() << "the run measures only where two cores or more may be used";
  for (const watchedCase& c : cases) {
    SCOPED_TRACE(c.title);
    fakeInput input = fakeInput::patterned("image.dd", kSize);
    firstError errs;
    jobsProbe probe;
    probe.clock = scripted(c.seconds);
    probe.stretchBytes = MiB;
    std::vector<hashContainer> containers = {{newDigestEngine(digestAlgorithm::md5), "md5", digestAlgorithm::md5}};
    std::vector<readRange> ranges = contiguous(kSize, MiB);
    std::vector<segment> got;
    std::atomic<int64_t> counted{0};
    {
      taskGroup tasks;
      std::vector<chanPtr<segment>> out =
          hashRangesMeasured(tasks, errs, input, containers, rangesOf(tasks, ranges),
                             [&counted](int64_t n) { counted.fetch_add(n); }, kSize, badSectorPolicy::stop, probe);
      got = collect(*out[0]);
    }
    ASSERT_FALSE(errs.error()) << *errs.error();
    EXPECT_TRUE(probe.measured);
    EXPECT_FALSE(probe.parallel);
    // Bytes read twice (the workers', then the one reader's) count once.
    EXPECT_EQ(counted.load(), kSize);
    EXPECT_EQ(probe.figures.sequentialBytes, MiB);
    // The workers' stretch: two ranges, from 1 MiB to 3 MiB.
    if (c.early) {
      EXPECT_GE(probe.figures.parallelBytes, kSideBySide);
      EXPECT_LE(probe.figures.parallelBytes, 2 * kSideBySide) << "decided once each worker had read once";
      EXPECT_DOUBLE_EQ(probe.figures.parallelSeconds, 6.0);
    } else {
      EXPECT_EQ(probe.figures.parallelBytes, 2 * MiB);
    }
    ASSERT_EQ(got.size(), ranges.size());
    for (size_t i = 0; i < ranges.size(); i++) {
      SCOPED_TRACE("segment " + std::to_string(i));
      EXPECT_EQ(got[i].hash, referenceDigest("md5", fakeInput::patternBytes(ranges[i].start, ranges[i].length)));
    }
    int64_t workersRead = 0;
    std::set<int64_t> workersAt;
    for (const readCall& r : input.readsAt()) {  // a copy, taken once
      if (r.offset == kSize) continue;  // past the end: the size held
      workersAt.insert(r.offset);
      EXPECT_TRUE(r.offset >= MiB && r.offset < 3 * MiB) << "the workers read their stretch only: " << r.offset;
      EXPECT_LE(r.offered, kSideBySide);
      workersRead += r.offered;
    }
    // Given back, the workers' ranges are read again by the one reader,
    // from their start.
    std::vector<readCall> all = input.reads();
    std::vector<readCall> positioned = input.readsAt();
    auto byReader = [&all, &positioned](int64_t at) {
      auto startsAt = [at](const readCall& r) { return r.offset == at; };
      return std::count_if(all.begin(), all.end(), startsAt) > std::count_if(positioned.begin(), positioned.end(), startsAt);
    };
    EXPECT_EQ(byReader(MiB), c.early);
    if (c.early) {
      EXPECT_EQ(workersAt, (std::set<int64_t>{MiB, 2 * MiB})) << "each worker read once and no more";
      EXPECT_EQ(workersRead, 2 * kSideBySide);
    }
    EXPECT_TRUE(byReader(3 * MiB) || byReader(4 * MiB)) << "the rest by the one reader";
  }
}

// A failure in the one reader's stretch ends the run there: the segments
// before it are delivered, the workers never start, nothing is measured.
TEST(JobsProbe, AFailureInTheFirstStretchEndsTheRun) {
  constexpr int64_t kSize = 64 * 1024;
  fakeInput input = fakeInput::patterned("image.dd", kSize);
  input.errorAt(20 * 1024, "read image.dd: Input/output error");
  firstError errs;
  jobsProbe probe;
  probe.clock = scripted({1.0, 1.0});
  probe.stretchBytes = 32 * 1024;
  std::vector<hashContainer> containers = {{newDigestEngine(digestAlgorithm::md5), "md5", digestAlgorithm::md5}};
  std::vector<segment> got;
  {
    taskGroup tasks;
    std::vector<chanPtr<segment>> out = hashRangesMeasured(tasks, errs, input, containers,
                                                           rangesOf(tasks, contiguous(kSize, 8 * 1024)), nullptr,
                                                           kSize, badSectorPolicy::stop, probe);
    got = collect(*out[0]);
  }
  ASSERT_TRUE(errs.error());
  EXPECT_NE(errs.error()->find("Input/output error"), std::string::npos) << *errs.error();
  EXPECT_FALSE(probe.measured);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1].start, 8 * 1024);
  EXPECT_TRUE(input.readsAt().empty());
}

}  // namespace
