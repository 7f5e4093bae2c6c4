// How a run with its result ends: the record, then every output at once,
// then the summary; a failure comes back to the top level, to be reported
// on a line of its own, and nothing after it happens.
#include "run/run_end.h"

#include <gtest/gtest.h>

#include "testing/scratch_dir.h"

namespace {

logStart startOf(const std::string& path) {
  logStart start;
  start.path = path;
  start.program = "quarnel";
  start.version = "2.0.0";
  start.revision = "unknown";
  start.words = {"quarnel", "calc"};
  return start;
}

struct endCase {
  const char* name;
  bool withLog;
  bool logWritable;
  Error publishError;
  commandStatus want;
  bool published;
  bool summaryShown;
  std::string logAfter;  // what the log file holds afterwards
};

TEST(EndRun, RecordsPublishesAndShowsTheSummaryInThatOrderOrReturnsTheFailure) {
  const std::string earlier = "earlier notes\n";
  const endCase cases[] = {
      {"no log, published", false, true, std::nullopt, std::nullopt, true, true, earlier},
      {"no log, the renames fail", false, true, "rename a.partial: No space left on device",
       reportOnNewLine("rename a.partial: No space left on device"), true, false, earlier},
      {"the renames fail: the record is taken back", true, true, "rename a.partial: Permission denied",
       reportOnNewLine("rename a.partial: Permission denied"), true, false, earlier},
  };
  for (const endCase& c : cases) {
    SCOPED_TRACE(c.name);
    scratchDir dir;
    std::string logPath = dir.write("case.log", earlier);
    std::unique_ptr<caseLog> log;
    if (c.withLog) log = std::make_unique<caseLog>(startOf(logPath));
    bool published = false;
    bool shown = false;
    commandStatus got = endRun(
        log.get(), 0,
        [&] {
          published = true;
          return c.publishError;
        },
        [&] { shown = true; });
    ASSERT_EQ(got.has_value(), c.want.has_value());
    if (got) {
      EXPECT_EQ(got->message, c.want->message);
      EXPECT_TRUE(got->newlineFirst);
    }
    EXPECT_EQ(published, c.published);
    EXPECT_EQ(shown, c.summaryShown);
    log.reset();
    EXPECT_EQ(dir.read("case.log"), c.logAfter);
  }
}

TEST(EndRun, ARecordThatCannotBeWrittenPublishesNothing) {
  scratchDir dir;
  dir.makeDir("case.log");
  caseLog log(startOf(dir.absolute("case.log")));
  bool published = false;
  commandStatus got = endRun(
      &log, 0,
      [&] {
        published = true;
        return Error();
      },
      [] { FAIL() << "no summary after a failure"; });
  ASSERT_TRUE(got);
  EXPECT_FALSE(got->message.empty());
  EXPECT_TRUE(got->newlineFirst);
  EXPECT_FALSE(published);
}

}  // namespace
