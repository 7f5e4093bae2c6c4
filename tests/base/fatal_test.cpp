#include "base/fatal.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "base/channel.h"
#include "testing/fatal_catcher.h"

namespace {

class Fatal : public ::testing::Test, protected fatalCatcher {
 protected:
  // The program path opens each report, so the expected texts depend on it.
  Fatal() : fatalCatcher("./bin/quarnel.exe") {}
};

TEST_F(Fatal, FormsOfTheReportLine) {
  EXPECT_EQ(reportOf([] { fatal("bad"); }), "./bin/quarnel.exe: error: bad\n");
  EXPECT_EQ(reportOf([] { fatalf("%s, try --help", "x"); }),
            "./bin/quarnel.exe: error: x, try --help\n");
  EXPECT_EQ(reportOf([] { lnfatal("bad"); }), "\n./bin/quarnel.exe: error: bad\n");
  EXPECT_EQ(reportOf([] { lnfatalf("start=%lld", 3LL); }),
            "\n./bin/quarnel.exe: error: start=3\n");
  EXPECT_EQ(reportOf([] { checkErr(std::string("open x: No such file or directory")); }),
            "./bin/quarnel.exe: error: open x: No such file or directory\n");
  EXPECT_EQ(reportOf([] { lnCheckErr(std::string("e")); }), "\n./bin/quarnel.exe: error: e\n");
}

// Whatever a path or a quoted text holds, the report is one line; a report
// without control characters is left exactly as it was.
TEST_F(Fatal, ControlCharactersAreEscapedSoTheReportStaysOneLine) {
  EXPECT_EQ(reportOf([] { fatal("open a\nb\r\tc: gone"); }),
            "./bin/quarnel.exe: error: open a\\nb\\r\\tc: gone\n");
  // The length of 9 keeps the NUL and the y; without it the string would end at the NUL.
  EXPECT_EQ(reportOf([] { lnfatal(std::string("x\x01\x1b[2J\x7f\0y", 9)); }),
            "\n./bin/quarnel.exe: error: x\\x01\\x1b[2J\\x7f\\x00y\n");
  // A backslash already in the text is not doubled, and UTF-8 bytes above 0x7f are left alone.
  EXPECT_EQ(reportOf([] { fatal("C:\\dir\\f\xc3\xa9.dd \"q\" \\n"); }),
            "./bin/quarnel.exe: error: C:\\dir\\f\xc3\xa9.dd \"q\" \\n\n");
  setProgramPath("./a\nb");
  EXPECT_EQ(reportOf([] { fatal("bad"); }), "./a\\nb: error: bad\n");
}

// A note follows the report on a line of its own; the report is still one
// line, and the observer (the case log) hears the message alone.
TEST_F(Fatal, ANoteFollowsTheReportOnItsOwnLine) {
  std::vector<std::string> heard;
  setFatalObserver([&heard](const std::string& message) { heard.push_back(message); });
  EXPECT_EQ(reportOf([] { fatalWithNote("interrupted", "Go on with --resume.", true); }),
            "\n./bin/quarnel.exe: error: interrupted\nGo on with --resume.\n");
  EXPECT_EQ(heard, std::vector<std::string>{"interrupted"});
  EXPECT_EQ(reportOf([] { fatalWithNote("bad", "", false); }), "./bin/quarnel.exe: error: bad\n");
  EXPECT_EQ(reportOf([] { fatalWithNote("bad", "a\nb", false); }), "./bin/quarnel.exe: error: bad\na\\nb\n");
}

TEST_F(Fatal, CheckErrWithoutErrorDoesNothing) {
  EXPECT_EQ(reportOf([] {
              checkErr(std::nullopt);
              lnCheckErr(std::nullopt);
            }),
            "<no report>");
}

TEST_F(Fatal, TheObserverHearsTheFirstReportOnly) {
  std::vector<std::string> heard;
  setFatalObserver([&heard](const std::string& message) { heard.push_back(message); });
  EXPECT_EQ(reportOf([] { lnfatalf("read %s: failed", "img"); }),
            "\n./bin/quarnel.exe: error: read img: failed\n");
  EXPECT_EQ(reportOf([] { fatal("second"); }), "./bin/quarnel.exe: error: second\n");
  // The observer gets the bare message, without the leading line break or the program path.
  EXPECT_EQ(heard, std::vector<std::string>{"read img: failed"});
}

TEST(FatalDeathTest, EndsTheProcessWith255FromAnyThread) {
  // With no hook in place the report ends the process, so EXPECT_EXIT runs it in a child.
  setFatalHookForTesting(nullptr);
  EXPECT_EXIT(
      // The join returns only if the task's report did not end the process.
      std::thread([] { lnfatal("from a task"); }).join(),
      ::testing::ExitedWithCode(255), "");
}

}  // namespace
