// A build without the file system library (configured with
// -DQUARNEL_EXPLAIN=OFF): --explain is refused, for calc and verify alike,
// before anything is read or written, and its help does not list it.
#include <gtest/gtest.h>

#include "e2e/run_util.h"

namespace {

TEST(Explain, IsNotAvailableInThisBuild) {
  runDir dir;
  dir.write("img.dd", std::string(4 * 1024 * 1024, 'x'));
  ASSERT_EQ(dir.run({"calc", "-s", "2M", "img.dd", "md5"}).code, 0);
  dir.patch("img.dd", 3 * 1024 * 1024, "y");
  const std::vector<std::vector<std::string>> commands = {{"verify", "-e", "img.dd", "Hashes-img.dd-md5.csv"},
                                                          {"calc", "-b", "zero", "-e", "img.dd", "md5"}};
  for (const std::vector<std::string>& args : commands) {
    SCOPED_TRACE(args[0]);
    runResult r = dir.run(args);
    EXPECT_EQ(r.code, 255);
    EXPECT_EQ(r.out, "./quarnel: error: --explain is not available in this build.\n");
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"Hashes-img.dd-md5.csv", "img.dd"}));
  }
}

// Nor does the help offer it.
TEST(Explain, IsNotInTheHelp) {
  runDir dir;
  for (const char* command : {"calc", "verify"}) {
    runResult r = dir.run({command, "--help"});
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.err.find("--media"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("--explain"), std::string::npos) << r.err;
  }
}

}  // namespace
