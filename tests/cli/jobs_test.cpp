#include "cli/jobs.h"

#include <gtest/gtest.h>

namespace {

TEST(JobsValue, AcceptsWholeNumbersFromZeroToTheLimit) {
  const std::pair<const char*, int> good[] = {{"0", 0}, {"1", 1}, {"7", 7}, {"016", 16}, {"256", 256}};
  for (const auto& [text, jobs] : good) {
    SCOPED_TRACE(text);
    jobsValue v;
    EXPECT_EQ(v.Set(text), std::nullopt);
    EXPECT_EQ(v.jobs(), jobs);
  }
}

TEST(JobsValue, RefusesAnythingElseAndKeepsItsValue) {
  for (const char* text : {"", "257", "999", "1000", "-1", "+2", " 2", "2 ", "1.5", "0x2", "two",
                           "99999999999999", "x9999999999999"}) {
    SCOPED_TRACE(text);
    jobsValue v;
    EXPECT_EQ(v.Set(text), "invalid jobs " + std::string(text) +
                               ": a whole number from 0 to 256 is expected");
    EXPECT_EQ(v.jobs(), 1);
  }
}

}  // namespace
