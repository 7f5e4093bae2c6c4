#include "progress/progress_line.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr int64_t kGiB = 1073741824;
constexpr int64_t kSecond = 1000000000;

std::string repeat(char c, int n) { return std::string(n, c); }

TEST(ByteForm, BoundariesOfEachUnit) {
  struct {
    int64_t count;
    const char* text;
  } cases[] = {
      {0, "0 B"},
      {1024, "1024 B"},
      {1025, "1.00 KB"},
      {1048576, "1024.00 KB"},
      {1048577, "1.00 MB"},
      {1073741824, "1024.00 MB"},
      {1073741825, "1.00 GB"},
      {4294967296, "4.00 GB"},
      {1099511627776, "1024.00 GB"},
      {1099511627777, "1.00 TB"},
      {3298534883328, "3.00 TB"},
  };
  for (const auto& c : cases) EXPECT_EQ(byteForm(c.count), c.text) << c.count;
}

TEST(DurationForm, HoursMinutesSeconds) {
  struct {
    int64_t seconds;
    const char* text;
  } cases[] = {
      {0, "0s"},          {59, "59s"},         {60, "1m0s"},
      {3600, "1h0m0s"},   {3661, "1h1m1s"},    {-12, "-12s"},
      {-3661, "-1h1m1s"}, {93784, "26h3m4s"},  // elapsed time keeps the hours
  };
  for (const auto& c : cases) EXPECT_EQ(durationForm(c.seconds), c.text) << c.seconds;
}

TEST(TimeLeftForm, DaysOnlyBeyondTwentyFourHours) {
  struct {
    int64_t seconds;
    const char* text;
  } cases[] = {
      {0, "0s"},
      {48, "48s"},
      {86400, "24h0m0s"},
      {86401, "1d1s"},
      {90061, "1d1h1m1s"},
      {172800, "2d0s"},
      {-27, "-27s"},
  };
  for (const auto& c : cases) EXPECT_EQ(timeLeftForm(c.seconds), c.text) << c.seconds;
}

TEST(TimeLeftSeconds, WholeNanosecondsPerByteThenTruncated) {
  // 30 s / 1.5 GiB = 18 ns per byte (18.6 truncated); 18 * 2.5 GiB = 48.3 s.
  EXPECT_EQ(timeLeftSeconds(30 * kSecond, 3 * kGiB / 2, 4 * kGiB), 48);
  // 90 s / 6 GiB = 13 ns per byte; 13 * -2 GiB = -27.9 s, truncated toward 0.
  EXPECT_EQ(timeLeftSeconds(90 * kSecond, 6 * kGiB, 4 * kGiB), -27);
  // Faster than a nanosecond per byte: the estimate is 0.
  EXPECT_EQ(timeLeftSeconds(kSecond / 2, kGiB, 4 * kGiB), 0);
}

TEST(TimeLeftSeconds, StalledReadOfALargeDiskDoesNotOverflow) {
  // One 2 MiB block in 10 hours, 16 TiB to go: the nanoseconds left pass
  // the int64 range and are held at its limit instead of wrapping around.
  int64_t left = timeLeftSeconds(36000 * kSecond, 2097152, 16 * 1024 * kGiB);
  EXPECT_EQ(left, INT64_MAX / kSecond);
}

TEST(LineWidth, OneColumnLessAtMost120) {
  struct {
    int columns;
    int width;
  } cases[] = {{0, 0}, {1, 0}, {80, 79}, {120, 119}, {121, 120}, {200, 120}};
  for (const auto& c : cases) EXPECT_EQ(lineWidth(c.columns), c.width) << c.columns;
}

TEST(ProgressLine, WorkedExampleFillsTheWidth) {
  std::string line = progressLine(3 * kGiB / 2, 4 * kGiB, 119, "48s");
  std::string want = " 1.50 GB / 4.00 GB [" + repeat('=', 32) + ">" + repeat('-', 53) +
                     "]  37.50% 48s";
  EXPECT_EQ(line, want);
  EXPECT_EQ(line.size(), 119u);
}

TEST(ProgressLine, EightyColumnsShrinkTheBar) {
  std::string line = progressLine(3 * kGiB / 2, 4 * kGiB, 79, "48s");
  // 79 - 19 - 8 - 4 - 2 = 46 cells, ceiling(0.375 * 46) = 18 done.
  EXPECT_EQ(line, " 1.50 GB / 4.00 GB [" + repeat('=', 17) + ">" + repeat('-', 28) +
                      "]  37.50% 48s");
  EXPECT_EQ(line.size(), 79u);
}

TEST(ProgressLine, WithoutConsoleNoBarAndNoPadding) {
  EXPECT_EQ(progressLine(3 * kGiB / 2, 4 * kGiB, 0, "48s"), " 1.50 GB / 4.00 GB   37.50% 48s");
  EXPECT_EQ(progressLine(0, 4 * kGiB, 0, ""), " 0 B / 4.00 GB    0.00%");
}

TEST(ProgressLine, FirstLineShowsZeroAndNoTimeElement) {
  std::string line = progressLine(0, 4 * kGiB, 119, "");
  // 119 - 15 - 8 - 2 = 94 cells still to do.
  EXPECT_EQ(line, " 0 B / 4.00 GB [" + repeat('-', 94) + "]   0.00%");
  EXPECT_EQ(line.size(), 119u);
}

TEST(ProgressLine, CountAboveTotalGivesFullBarAndNegativeEstimate) {
  std::string line = progressLine(6 * kGiB, 4 * kGiB, 119, "-27s");
  // 119 - 19 - 8 - 5 - 2 = 85 cells, all done.
  EXPECT_EQ(line, " 6.00 GB / 4.00 GB [" + repeat('=', 85) + "] 150.00% -27s");
}

TEST(ProgressLine, FinalStateOfAWholeFileHasNoHead) {
  std::string line = progressLine(4 * kGiB, 4 * kGiB, 119, "26h3m4s");
  // 119 - 19 - 8 - 8 - 2 = 82 cells.
  EXPECT_EQ(line, " 4.00 GB / 4.00 GB [" + repeat('=', 82) + "] 100.00% 26h3m4s");
}

TEST(ProgressLine, OneByteOfManyShowsOnlyTheHead) {
  std::string line = progressLine(1, 4 * kGiB, 119, "");
  // 119 - 15 - 8 - 2 = 94 cells; the ceiling makes one byte one done cell.
  EXPECT_EQ(line, " 1 B / 4.00 GB [>" + repeat('-', 93) + "]   0.00%");
}

TEST(ProgressLine, TooNarrowLeavesTheBarOut) {
  // " 1.50 GB / 4.00 GB " + "  37.50%" + " 48s" is 31 characters.
  struct {
    int width;
    const char* line;
  } cases[] = {
      {33, " 1.50 GB / 4.00 GB   37.50% 48s  "},  // S = 0: padded, no brackets
      {32, " 1.50 GB / 4.00 GB   37.50% 48s "},   // S = -1
      {34, " 1.50 GB / 4.00 GB [=]  37.50% 48s"},  // S = 1: one cell, done
  };
  for (const auto& c : cases) {
    EXPECT_EQ(progressLine(3 * kGiB / 2, 4 * kGiB, c.width, "48s"), c.line) << c.width;
  }
}

TEST(ProgressLine, NarrowConsoleCutsToTheWidthTimeFirst) {
  struct {
    int64_t count, total;
    int width;
    std::string line;
  } cases[] = {
      // 40 columns still hold a bar of 6 cells: the line as ever.
      {3 * kGiB / 2, 4 * kGiB, 39, " 1.50 GB / 4.00 GB [==>---]  37.50% 48s"},
      {3 * kGiB / 2, 4 * kGiB, 31, " 1.50 GB / 4.00 GB   37.50% 48s"},  // exactly fits
      {3 * kGiB / 2, 4 * kGiB, 29, " 1.50 GB / 4.00 GB   37.50%  "},    // the time goes first
      {3 * kGiB / 2, 4 * kGiB, 19, " 1.50 GB / 4.00 GB "},              // then the percentage
      {1024 * kGiB, 1024 * kGiB, 19, " 1024.00 GB / 1024."},  // then the counters' end
      {1024 * kGiB, 1024 * kGiB, 29, " 1024.00 GB / 1024.00 GB     "},
  };
  for (const auto& c : cases) {
    std::string line = progressLine(c.count, c.total, c.width, "48s");
    EXPECT_EQ(line, c.line) << c.width;
    EXPECT_EQ(line.size(), static_cast<size_t>(c.width)) << c.width;
  }
}

TEST(ProgressLine, PercentageRightAlignedInSixColumns) {
  struct {
    int64_t count;
    const char* text;
  } cases[] = {
      {0, " 0 B / 4.00 GB    0.00%"},
      {3 * kGiB / 2, " 1.50 GB / 4.00 GB   37.50%"},
      {4 * kGiB, " 4.00 GB / 4.00 GB  100.00%"},
      {6 * kGiB, " 6.00 GB / 4.00 GB  150.00%"},
  };
  for (const auto& c : cases) EXPECT_EQ(progressLine(c.count, 4 * kGiB, 0, ""), c.text);
}

TEST(RateForm, BytesPerSecondInTheUnitsOfTheCounters) {
  struct {
    int64_t bytes;
    int64_t elapsedNs;
    const char* text;
  } cases[] = {
      {3 * kGiB / 2, 30 * kSecond, "51.20 MB/s"},  // 53687091 bytes a second
      {kGiB, 30 * kSecond, "34.13 MB/s"},
      {500, kSecond / 2, "1000 B/s"},
      {4 * kGiB, kSecond, "4.00 GB/s"},
      {kGiB, 0, ""},  // no time yet: no rate
      {0, 30 * kSecond, ""},  // nothing read yet
  };
  for (const auto& c : cases) EXPECT_EQ(rateForm(c.bytes, c.elapsedNs), c.text) << c.bytes << " " << c.elapsedNs;
}

// acquire's counters at 1.5 GiB read and 1.25 GiB written in 30 s.
const std::string kAcquireCounters = " read 1.50 GB / 4.00 GB at 51.20 MB/s, written 1.25 GB at 42.67 MB/s ";
const std::string kStreamCounters = " read 1.50 GB at 51.20 MB/s, written 1.25 GB at 42.67 MB/s ";

TEST(AcquireLine, WithATotalTheBarAndPercentageOfTheBytesReadFollow) {
  std::string line = acquireLine(3 * kGiB / 2, kGiB + kGiB / 4, 4 * kGiB, 30 * kSecond, 119, "48s");
  // 119 - 69 - 8 - 4 - 2 = 36 cells, ceiling(0.375 * 36) = 14 done.
  EXPECT_EQ(line, kAcquireCounters + "[" + repeat('=', 13) + ">" + repeat('-', 22) + "]  37.50% 48s");
  EXPECT_EQ(line.size(), 119u);
}

TEST(AcquireLine, WithoutATotalNoBarNoPercentageAndTheTimeSoFar) {
  struct {
    const char* title;
    int width;
    std::string line;
  } cases[] = {
      {"no console: no padding", 0, kStreamCounters + " 30s"},
      {"a console: padded to its width", 79, kStreamCounters + " 30s" + repeat(' ', 79 - 63)},
      {"exactly wide enough", 63, kStreamCounters + " 30s"},
      {"too narrow for the time: it goes first", 62, kStreamCounters + repeat(' ', 62 - 59)},
      {"too narrow for the counters: they are cut", 30, " read 1.50 GB at 51.20 MB/s, w"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    EXPECT_EQ(acquireLine(3 * kGiB / 2, kGiB + kGiB / 4, -1, 30 * kSecond, c.width, "30s"), c.line);
  }
}

TEST(AcquireLine, BeforeTheFirstByteTheFiguresHaveNoRate) {
  EXPECT_EQ(acquireLine(0, 0, -1, 0, 0, ""), " read 0 B, written 0 B ");
  EXPECT_EQ(acquireLine(0, 0, 4 * kGiB, 0, 0, ""), " read 0 B / 4.00 GB, written 0 B    0.00%");
}

TEST(AcquireLine, WithATotalTooNarrowLeavesOutTheTimeThenThePercentage) {
  // 69 characters of counters, 8 of percentage, 4 of time.
  EXPECT_EQ(acquireLine(3 * kGiB / 2, kGiB + kGiB / 4, 4 * kGiB, 30 * kSecond, 80, "48s"),
            kAcquireCounters + "  37.50%" + repeat(' ', 3));
  EXPECT_EQ(acquireLine(3 * kGiB / 2, kGiB + kGiB / 4, 4 * kGiB, 30 * kSecond, 70, "48s"), kAcquireCounters + " ");
}

}  // namespace

