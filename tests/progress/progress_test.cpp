#include "progress/progress.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>


namespace {

constexpr int64_t kGiB = 1073741824;
constexpr int64_t kSecond = 1000000000;
const std::string kPercentageMessage =
    "Progress percentage is different from 100 due to overlapping or lack of segments in "
    "hashes file (different data size was expected to be processed).\n";

// A console of fixed width, a clock that reads startNs on its first call
// (the start) and laterNs afterwards, and a writer that keeps every write.
class fakeConsole {
 public:
  fakeConsole(int columns, int64_t laterNs) : columns_(columns), laterNs_(laterNs) {}

  progressEnv env(std::chrono::milliseconds period) {
    return {[this] { return columns_; },
            [this] { return clockCalls_++ == 0 ? 0 : laterNs_; },
            [this](const std::string& text) {
              std::lock_guard<std::mutex> lock(mu_);
              writes_.push_back(text);
            },
            period};
  }

  std::vector<std::string> writes() {
    std::lock_guard<std::mutex> lock(mu_);
    return writes_;
  }

  std::string output() {
    std::string all;
    for (const auto& w : writes()) all += w;
    return all;
  }

  // Waits for the redraw task to write; the deadline only guards a hang.
  bool waitForWrites(size_t n) {
    for (int i = 0; i < 10000 && writes().size() < n; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return writes().size() >= n;
  }

 private:
  const int columns_;
  const int64_t laterNs_;
  std::atomic<int> clockCalls_{0};
  std::mutex mu_;
  std::vector<std::string> writes_;
};

// Long enough that no periodic redraw happens while a test runs; finishing
// must still end the redraw task at once.
constexpr std::chrono::hours kNoRedraw{1};
constexpr std::chrono::milliseconds kFastRedraw{1};

// Lines of a 120-column console (W = 119) over 4 GiB, written out in full so
// that they do not restate the line builder.
std::string bar(int done, int left) { return std::string(done, '=') + ">" + std::string(left, '-'); }
const std::string kFirstLine = "\r 0 B / 4.00 GB [" + std::string(94, '-') + "]   0.00%";

TEST(ProgressDisplay, FirstDrawShowsZeroBytesWithoutTimeElement) {
  fakeConsole console(120, 30 * kSecond);
  progressCallbacks cb = createProgressWith(4 * kGiB, console.env(kNoRedraw));
  cb.progress(2097152);
  std::vector<std::string> writes = console.writes();
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0], kFirstLine);
  cb.progress(2097152);
  EXPECT_EQ(console.writes().size(), 1u);  // later calls only count
}

TEST(ProgressDisplay, RedrawsWithTimeLeftOnlyWhenTheCountChanged) {
  fakeConsole console(120, 30 * kSecond);
  progressCallbacks cb = createProgressWith(4 * kGiB, console.env(kFastRedraw));
  cb.progress(3 * kGiB / 2);
  ASSERT_TRUE(console.waitForWrites(2));
  EXPECT_EQ(console.writes()[1], "\r 1.50 GB / 4.00 GB [" + bar(32, 53) + "]  37.50% 48s");
  cb.progress(kGiB / 2);
  ASSERT_TRUE(console.waitForWrites(3));
  // 30 s / 2 GiB = 13 ns per byte; 13 * 2 GiB = 27.9 s.
  EXPECT_EQ(console.writes()[2], "\r 2.00 GB / 4.00 GB [" + bar(42, 43) + "]  50.00% 27s");
  cb.finishProgress("done");
  // The periods between the two counts and after the last one, however
  // many there were, drew nothing: one line per count, then the final line.
  EXPECT_EQ(console.writes().size(), 3u + 3u);
}

// A resumed run's kept bytes count as done from the first line on; the
// time left is reckoned from what this run read: 1 GiB in 30 s, 1 GiB left.
TEST(ProgressDisplay, BytesDoneBeforeTheStartShowButDoNotSpeedUpTheTimeLeft) {
  fakeConsole console(120, 30 * kSecond);
  progressCallbacks cb = createProgressWith(4 * kGiB, console.env(kFastRedraw), 2 * kGiB);
  cb.progress(kGiB);
  ASSERT_TRUE(console.waitForWrites(2));
  EXPECT_EQ(console.writes()[0], "\r 2.00 GB / 4.00 GB [" + bar(44, 45) + "]  50.00%");
  // 30 s / 1 GiB = 27 ns per byte; 27 * 1 GiB = 28.9 s.
  EXPECT_EQ(console.writes()[1], "\r 3.00 GB / 4.00 GB [" + bar(64, 21) + "]  75.00% 28s");
  cb.finishProgress("done");
}

TEST(ProgressDisplay, FinishWritesFinalLineWithElapsedTimeThenSummary) {
  int64_t elapsed = (26 * 3600 + 3 * 60 + 4) * kSecond + kSecond / 2;
  fakeConsole console(120, elapsed);
  progressCallbacks cb = createProgressWith(4 * kGiB, console.env(kNoRedraw));
  cb.progress(2 * kGiB);
  cb.progress(2 * kGiB);
  cb.finishProgress("summary");
  EXPECT_EQ(console.output(), kFirstLine + "\r 4.00 GB / 4.00 GB [" +
                                  std::string(82, '=') + "] 100.00% 26h3m4s\n" +
                                  "summary\n");
}

TEST(ProgressDisplay, PercentageMessageWhenTheCountDiffersFromTheTotal) {
  struct {
    int64_t count;
    const char* finalLine;
  } cases[] = {
      {2 * kGiB, " 2.00 GB / 4.00 GB   50.00% 1m30s"},
      {6 * kGiB, " 6.00 GB / 4.00 GB  150.00% 1m30s"},
  };
  for (const auto& c : cases) {
    fakeConsole console(0, 90 * kSecond);  // standard output is not a console
    progressCallbacks cb = createProgressWith(4 * kGiB, console.env(kNoRedraw));
    cb.progress(c.count);
    cb.finishProgress("summary");
    EXPECT_EQ(console.output(), std::string("\r 0 B / 4.00 GB    0.00%") + "\r" + c.finalLine +
                                    "\n" + kPercentageMessage + "summary\n");
  }
}

TEST(ProgressDisplay, NeverStartedFinishesAtZeroWithZeroElapsed) {
  fakeConsole console(40, 30 * kSecond);
  progressCallbacks cb = createProgressWith(4 * kGiB, console.env(kNoRedraw));
  cb.finishProgress("summary");
  // 39 - 15 - 8 - 3 - 2 = 11 cells still to do.
  EXPECT_EQ(console.output(), "\r 0 B / 4.00 GB [-----------]   0.00% 0s\n" +
                                  kPercentageMessage + "summary\n");
}

TEST(ProgressDisplay, FinishHappensOnce) {
  fakeConsole console(0, 30 * kSecond);
  progressCallbacks cb = createProgressWith(4 * kGiB, console.env(kNoRedraw));
  cb.progress(4 * kGiB);
  cb.finishProgress("summary");
  size_t writes = console.writes().size();
  cb.finishProgress("summary");
  EXPECT_EQ(console.writes().size(), writes);
}

// The reader's task counts while the redraw task draws; once the reader has
// ended, finishing leaves the final line as the last one drawn.
TEST(ProgressDisplay, CountingBesideRedrawsEndsWithTheFinalLine) {
  fakeConsole console(80, 30 * kSecond);
  const int64_t block = 1048576, blocksPerRound = 400, rounds = 5;
  const int64_t total = block * blocksPerRound * rounds;
  progressCallbacks cb = createProgressWith(total, console.env(kFastRedraw));
  std::thread reader([&] {
    for (int r = 0; r < rounds; ++r) {
      size_t drawn = console.writes().size();
      for (int i = 0; i < blocksPerRound; ++i) cb.progress(block);
      console.waitForWrites(drawn + 1);  // let a redraw overlap the next round
    }
  });
  reader.join();
  cb.finishProgress("summary");
  std::string out = console.output();
  std::string tail = "\r 1.95 GB / 1.95 GB [" + std::string(46, '=') + "] 100.00% 30s\nsummary\n";
  ASSERT_GE(out.size(), tail.size());
  EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
  std::vector<std::string> writes = console.writes();
  EXPECT_GE(writes.size(), 1u + rounds);
  for (size_t i = 0; i + 2 < writes.size(); ++i) {
    EXPECT_EQ(writes[i].size(), 80u) << writes[i];  // "\r" and W = 79 characters
  }
  // Finishing has joined the redraw task, so nothing can follow.
  cb = {};
  EXPECT_EQ(console.output(), out);
}

TEST(GetProgress, ShowProgressFalseWritesNothingAtAll) {
  testing::internal::CaptureStdout();
  progressCallbacks cb = getProgress(false, 4 * kGiB);
  cb.progress(4 * kGiB);
  cb.finishProgress("summary");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(GetProgress, OutputGoesToStdout) {
  testing::internal::CaptureStdout();  // a file, not a console: W = 0
  progressCallbacks cb = getProgress(true, 4 * kGiB);
  cb.finishProgress("summary");
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\r 0 B / 4.00 GB    0.00% 0s\n" + kPercentageMessage + "summary\n");
}

// acquire's line over 120 columns (W = 119): 1.5 GiB read and 1.25
// GiB written in 30 s.
std::string padded(const std::string& line) { return line + std::string(119 - line.size(), ' '); }

TEST(AcquireProgress, StandardInputShowsTheFiguresWithoutTotalAndEndsWithoutThePercentageMessage) {
  fakeConsole console(120, 30 * kSecond);
  progressCallbacks cb = createAcquireProgressWith(kUnknownTotal, console.env(kNoRedraw));
  cb.progress(3 * kGiB / 2);
  cb.written(kGiB + kGiB / 4);
  cb.finishProgress("summary");
  EXPECT_EQ(console.output(), "\r" + padded(" read 0 B, written 0 B ") + "\r" +
                                  padded(" read 1.50 GB at 51.20 MB/s, written 1.25 GB at 42.67 MB/s  30s") +
                                  "\nsummary\n");
}

TEST(AcquireProgress, RedrawsAsTheBytesWrittenCatchUp) {
  fakeConsole console(120, 30 * kSecond);
  progressCallbacks cb = createAcquireProgressWith(kUnknownTotal, console.env(kFastRedraw));
  cb.progress(3 * kGiB / 2);
  ASSERT_TRUE(console.waitForWrites(2));
  EXPECT_EQ(console.writes()[1], "\r" + padded(" read 1.50 GB at 51.20 MB/s, written 0 B  30s"));
  cb.written(kGiB + kGiB / 4);
  ASSERT_TRUE(console.waitForWrites(3));
  EXPECT_EQ(console.writes()[2], "\r" + padded(" read 1.50 GB at 51.20 MB/s, written 1.25 GB at 42.67 MB/s  30s"));
  cb.finishProgress("summary");
}

TEST(AcquireProgress, AKnownSizeKeepsTheTimeLeftAndThePercentageMessage) {
  fakeConsole console(0, 30 * kSecond);  // no console: W = 0
  progressCallbacks cb = createAcquireProgressWith(4 * kGiB, console.env(kNoRedraw));
  cb.progress(3 * kGiB / 2);
  cb.written(kGiB + kGiB / 4);
  cb.finishProgress("summary");
  EXPECT_EQ(console.output(), "\r read 0 B / 4.00 GB, written 0 B    0.00%"
                              "\r read 1.50 GB / 4.00 GB at 51.20 MB/s, written 1.25 GB at 42.67 MB/s   37.50% 30s\n" +
                                  kPercentageMessage + "summary\n");
}

// Workers may write a block before the reader counts it read: the line
// never shows more written than read, the first one 0 B of both.
TEST(AcquireProgress, NoMoreIsShownWrittenThanRead) {
  fakeConsole console(0, 30 * kSecond);
  progressCallbacks cb = createAcquireProgressWith(4 * kGiB, console.env(kNoRedraw));
  cb.written(kGiB);
  cb.progress(kGiB / 2);
  cb.finishProgress("summary");
  EXPECT_EQ(console.output(), "\r read 0 B / 4.00 GB, written 0 B    0.00%"
                              "\r read 512.00 MB / 4.00 GB at 17.07 MB/s, written 512.00 MB at 17.07 MB/s   12.50% 30s\n" +
                                  kPercentageMessage + "summary\n");
}

TEST(AcquireProgress, QuietOrHiddenAsCalcsAndNoPercentageMessageWithoutATotal) {
  struct {
    const char* title;
    bool show;
    bool quiet;
    int64_t total;
    int64_t done;  // before a resumed run began
    std::string out;
  } cases[] = {
      {"hidden", false, false, kUnknownTotal, 0, ""},
      {"quiet, standard input", true, true, kUnknownTotal, 0, "summary\n"},
      {"quiet, a size known and not reached", true, true, 4 * kGiB, 0, kPercentageMessage + "summary\n"},
      {"quiet, resumed with the rest to read", true, true, 4 * kGiB, 3 * kGiB, "summary\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    testing::internal::CaptureStdout();
    progressCallbacks cb = getAcquireProgress(c.show, c.total, c.done, c.quiet);
    cb.progress(kGiB);
    cb.written(kGiB);
    cb.finishProgress("summary");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.out);
  }
}

}  // namespace

