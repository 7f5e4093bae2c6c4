#include "commands/hash_file_reader.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "base/file_system.h"
#include "testing/fake_input.h"
#include "testing/scratch_dir.h"

namespace {

struct readerOutput {
  std::vector<readRange> ranges;
  std::vector<segment> segments;
  Error err;  // of the run
};

// Drains both channels the way the segment reader and the comparer do.
readerOutput drain(inputFile& hashes, int64_t dataSize, const Error& failedBefore = std::nullopt) {
  firstError errs;
  errs.check(failedBefore);
  taskGroup tasks;
  auto [ranges, segments] = readHashesFromFile(tasks, errs, hashes, dataSize, kLineQueue);
  readerOutput out;
  std::thread rangeReader([&, ranges = ranges] {
    while (auto r = ranges->receive()) out.ranges.push_back(*r);
  });
  while (auto s = segments->receive()) out.segments.push_back(std::move(*s));
  rangeReader.join();
  tasks.wait();
  out.err = errs.error();
  return out;
}

class HashFileReader : public ::testing::Test {
 protected:
  std::unique_ptr<inputFile> fileWith(const std::string& content) {
    Error err;
    auto f = platform::openRead(dir_.write("hashes.csv", content), &err);
    EXPECT_FALSE(err);
    return f;
  }
  scratchDir dir_;
};

std::vector<std::string> errorsOf(const readerOutput& out) {
  std::vector<std::string> errs;
  for (const segment& s : out.segments) errs.push_back(s.err.value_or("-"));
  return errs;
}

TEST_F(HashFileReader, UsableLinesGiveARangeAndTheExpectedSegment) {
  auto f = fileWith("ab,4096,5859\r\nAB01,0,0\r\n");
  readerOutput out = drain(*f, 3000000);
  ASSERT_EQ(out.ranges.size(), 2u);
  EXPECT_EQ(out.ranges[0].start, 2097152);
  EXPECT_EQ(out.ranges[0].length, 903168);
  EXPECT_EQ(out.ranges[1].start, 0);
  EXPECT_EQ(out.ranges[1].length, 512);
  ASSERT_EQ(out.segments.size(), 2u);
  EXPECT_EQ(out.segments[0].start, 2097152);
  EXPECT_EQ(out.segments[0].length, 903168);
  EXPECT_EQ(out.segments[0].hash, std::vector<uint8_t>{0xab});
  EXPECT_EQ(out.segments[1].hash, (std::vector<uint8_t>{0xab, 0x01}));
  EXPECT_FALSE(out.segments[0].err);
}

TEST_F(HashFileReader, UnusableLinesBecomeErrorSegmentsWithTheirLineNumber) {
  // Input of 3000000 bytes: the last sector holding data is 5859.
  auto f = fileWith(
      "ab,4096,5860\r\n"
      "ab,0,99999999999999999999\r\n"
      "abc,0,0\r\n"
      "\r\n"
      "ab,9,7\r\n"
      "ab,0\r\n"
      "a\"bc,1,2\r\n"
      "ab,0,0\r\n");
  readerOutput out = drain(*f, 3000000);
  EXPECT_EQ(errorsOf(out), (std::vector<std::string>{
                               "Error in line 1: segment with range (4096, 5860) exceeds input file range",
                               "Error in line 2: segment with range (0, 9223372036854775807) exceeds "
                               "input file range",
                               "Error in line 3: abc,0,0",
                               "Error in line 4: ab,9,7",
                               "Error in line 5: line 6, column 0: wrong number of fields in line",
                               "Error in line 6: line 7, column 1: bare \" in non-quoted-field",
                               "-",  // the rest of that line, bc,1,2, is a good record
                               "-",
                           }));
  ASSERT_EQ(out.ranges.size(), 2u);
  EXPECT_EQ(out.ranges[0].start, 512);
  EXPECT_EQ(out.ranges[1].start, 0);
}

TEST_F(HashFileReader, DescendingSectorsAreARangeErrorBeyondTheData) {
  // 9 to 7 with the data ending at sector 6: the range message wins.
  auto f = fileWith("ab,9,7\r\n");
  readerOutput out = drain(*f, 7 * 512);
  EXPECT_EQ(errorsOf(out), std::vector<std::string>{
                               "Error in line 1: segment with range (9, 7) exceeds input file range"});
}

TEST_F(HashFileReader, SectorsWhoseByteOffsetOverflowGiveAnErrorLine) {
  auto f = fileWith(
      "ab,-9223372036854775808,0\r\n"
      "ab,-18014398509481985,-18014398509481985\r\n");
  readerOutput out = drain(*f, 1 << 20);
  EXPECT_TRUE(out.ranges.empty());
  EXPECT_EQ(errorsOf(out),
            (std::vector<std::string>{
                "Error in line 1: segment with range (-9223372036854775808, 0) exceeds input file range",
                "Error in line 2: segment with range (-18014398509481985, -18014398509481985) "
                "exceeds input file range"}));
}

// A negative start sector reads no byte before the image: the line is
// unusable, in the same words as a range past the end, and the lines after
// it are read as ever.
TEST_F(HashFileReader, NegativeStartSectorsAreARangeError) {
  auto f = fileWith(
      "ab,-1,7\r\n"
      "ab,-8,-1\r\n"
      "ab,0,7\r\n");
  readerOutput out = drain(*f, 1 << 20);
  EXPECT_EQ(errorsOf(out), (std::vector<std::string>{
                               "Error in line 1: segment with range (-1, 7) exceeds input file range",
                               "Error in line 2: segment with range (-8, -1) exceeds input file range",
                               "-"}));
  ASSERT_EQ(out.ranges.size(), 1u);
  EXPECT_EQ(out.ranges[0].start, 0);
  EXPECT_EQ(out.ranges[0].length, 4096);
}

TEST_F(HashFileReader, OnlyUnusableLinesSendNoRange) {
  auto f = fileWith("x,0,0\r\ny,0,0\r\n");
  readerOutput out = drain(*f, 1024);
  EXPECT_TRUE(out.ranges.empty());
  EXPECT_EQ(out.segments.size(), 2u);
}

// The rest of a line broken by a read failure once came out as a record of
// its own: here ",0,0" would have been a usable line with an empty digest,
// compared against sector 0 and reported as a false difference.
TEST(HashFileReaderFaults, ReadFailureInALineGivesOneErrorSegmentAndNoRange) {
  fakeInput f("hashes.csv", "ab,4,4\r\ncd,0,0\r\nef,1,1\r\n");
  f.errorAt(10, "read hashes.csv: input/output error");
  readerOutput out = drain(f, 4096);
  EXPECT_EQ(errorsOf(out), (std::vector<std::string>{
                               "-", "Error in line 2: read hashes.csv: input/output error", "-"}));
  ASSERT_EQ(out.ranges.size(), 2u);
  EXPECT_EQ(out.ranges[0].start, 4 * 512);
  EXPECT_EQ(out.ranges[1].start, 512);
}

// A file whose every read fails ends the reading with the failure recorded
// for the run, instead of error lines without end.
TEST(HashFileReaderFaults, PersistentReadFailureStopsInsteadOfLoopingForever) {
  fakeInput f("hashes.csv", "a,b,c\r\n");
  f.errorAt(0, "read hashes.csv: input/output error", 1000);
  readerOutput out = drain(f, 1024);
  EXPECT_EQ(out.err, "hash file cannot be read (16 failed reads in a row): read hashes.csv: input/output error");
  EXPECT_EQ(errorsOf(out), std::vector<std::string>{"Error in line 1: read hashes.csv: input/output error"});
  EXPECT_TRUE(out.ranges.empty());
}

// Once the run has failed, nothing more is read from the image: the lines
// still give their expected segments, for the comparer to take.
TEST(HashFileReaderFaults, AfterAFailureLinesGiveNoRange) {
  fakeInput f("hashes.csv", "ab,0,0\r\ncd,1,1\r\n");
  readerOutput out = drain(f, 1024, "read img.dd: Input/output error");
  EXPECT_TRUE(out.ranges.empty());
  EXPECT_EQ(errorsOf(out), (std::vector<std::string>{"-", "-"}));
  EXPECT_EQ(out.err, "read img.dd: Input/output error");
}

}  // namespace
