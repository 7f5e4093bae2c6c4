// Files that are not regular files, and names with control characters, from
// the command line (POSIX only: FIFOs and such names are made here).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "e2e/run_util.h"

namespace {

class SpecialFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.write("img.dd", std::string(4096, 'x'));
    ASSERT_EQ(dir_.run({"calc", "img.dd", "md5", "-s", "2M"}).code, 0);
    dir_.write("img.dd", std::string(4096, 'y'));  // one difference, so a diff file is made
  }
  void fifo(const std::string& name) { ASSERT_EQ(::mkfifo(dir_.absolute(name).c_str(), 0666), 0); }
  runDir dir_;
};

// Opening a FIFO waits for a writer (or reader) for ever; each is refused
// at once instead, with one line.
TEST_F(SpecialFiles, FifoIsRefusedWithoutWaiting) {
  struct fifoCase {
    std::string name;
    std::vector<std::string> args;
    std::string out;
  };
  const std::vector<fifoCase> cases = {
      {"in.fifo", {"calc", "in.fifo", "md5"}, "in.fifo is not a regular file or block device, try --help"},
      {"in.fifo", {"verify", "in.fifo", "Hashes-img.dd-md5.csv"}, "in.fifo is not a regular file or block device, try --help"},
      {"h.fifo", {"verify", "img.dd", "h.fifo"}, "h.fifo is not a regular file or block device, try --help"},
      {"Diffs-Hashes-img.dd-md5.csv", {"verify", "img.dd", "Hashes-img.dd-md5.csv"},
       "Diffs-Hashes-img.dd-md5.csv is not a regular file"},
      {"d.csv", {"verify", "img.dd", "Hashes-img.dd-md5.csv", "-d", "d.csv"}, "d.csv is not a regular file"},
  };
  for (const fifoCase& c : cases) {
    fifo(c.name);
    runResult r = dir_.run(c.args);
    EXPECT_EQ(r.code, 255) << c.name;
    EXPECT_EQ(r.out, "./quarnel: error: " + c.out + "\n");
    std::remove(dir_.absolute(c.name).c_str());
  }
}

TEST_F(SpecialFiles, CharacterDeviceIsRefused) {
  runResult r = dir_.run({"verify", "/dev/null", "Hashes-img.dd-md5.csv"});
  EXPECT_EQ(r.code, 255);
  EXPECT_EQ(r.out, "./quarnel: error: /dev/null is not a regular file or block device, try --help\n");
}

// A name with a line end in an error report stays on the report's one line.
TEST_F(SpecialFiles, ControlCharactersInAReportAreEscaped) {
  runResult r = dir_.run({"verify", "no\nsuch\t.dd", "Hashes-img.dd-md5.csv"}, "", "./q\x1b[2J");
  EXPECT_EQ(r.code, 255);
  EXPECT_EQ(r.out, "./q\\x1b[2J: error: open no\\nsuch\\t.dd: No such file or directory, try --help\n");
}

}  // namespace
