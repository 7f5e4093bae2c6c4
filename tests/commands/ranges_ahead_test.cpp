#include "commands/ranges_ahead.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/strings.h"
#include "testing/fake_input.h"

namespace {

// Lines of one sector each, more than two batches' worth.
std::string hashFile(int lines) {
  std::string s;
  for (int i = 0; i < lines; i++) s += formatString("%032x,%d,%d\r\n", i + 1, i, i);
  return s;
}

std::unique_ptr<listedRanges> opened(inputFile& in) {
  std::unique_ptr<listedRanges> r;
  EXPECT_FALSE(listedRanges::open(in, &r));
  return r;
}

TEST(RangesAhead, DeliversEveryRangeInTheFilesOrder) {
  fakeInput in("a.csv", hashFile(10000));
  std::unique_ptr<listedRanges> ranges = opened(in);
  ASSERT_TRUE(ranges);
  taskGroup tasks;
  rangesAhead ahead(tasks, *ranges);
  int n = 0;
  while (std::optional<listedRange> r = ahead.next()) {
    ASSERT_EQ(r->start, int64_t{n} * 512) << n;
    n++;
  }
  EXPECT_EQ(n, 10000);
  ahead.stop();
  tasks.wait();
  EXPECT_FALSE(ranges->failure());
}

TEST(RangesAhead, StoppedEarlyItsTaskEnds) {
  fakeInput in("a.csv", hashFile(20000));
  std::unique_ptr<listedRanges> ranges = opened(in);
  ASSERT_TRUE(ranges);
  taskGroup tasks;
  rangesAhead ahead(tasks, *ranges);
  ASSERT_TRUE(ahead.next());
  ahead.stop();
  tasks.wait();  // returns: the task saw the stop while its channel was full
  // It stopped reading: the file still has ranges it never took.
  EXPECT_TRUE(ranges->next().has_value());
}

}  // namespace
