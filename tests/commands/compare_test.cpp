#include "commands/compare.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "base/tasks.h"
#include "testing/fake_output.h"

namespace {

segment seg(int64_t start, int64_t length, std::vector<uint8_t> hash) {
  return segment{start, length, std::move(hash), std::nullopt};
}

segment errorSeg(const std::string& text) {
  segment s;
  s.err = text;
  return s;
}

// One comparison; run feeds both channels from their own tasks, as the
// pipeline does.
struct comparison {
  compareResult run(std::vector<segment> expected, std::vector<segment> computed) {
    auto fileChan = makeChannel<segment>();
    auto calcChan = makeChannel<segment>();
    std::thread f([&] {
      for (auto& s : expected) fileChan->send(s);
      fileChan->close();
    });
    std::thread c([&] {
      for (auto& s : computed) calcChan->send(s);
      calcChan->close();
    });
    compareResult r = verifySegments(diffFile_, calcChan, fileChan, errs_);
    f.join();
    c.join();
    return r;
  }
  std::string content() const { return diffFile_.data(); }
  fakeOutput diffFile_{"Diffs-h.csv"};
  firstError errs_;
};

class Compare : public ::testing::Test, protected comparison {};

// The diff file stays empty; it is published all the same, so that no
// earlier diff file outlives a clean verify.
TEST_F(Compare, EqualSegmentsWriteNothing) {
  compareResult r = run({seg(0, 4096, {1, 2}), seg(4096, 512, {3})}, {seg(0, 4096, {1, 2}), seg(4096, 512, {3})});
  EXPECT_EQ(r.diffs, 0);
  EXPECT_EQ(r.errors, 0);
  EXPECT_EQ(content(), "");
}

TEST_F(Compare, DifferencesAndErrorsStandInHashFileOrder) {
  compareResult r = run(
      {errorSeg("Error in line 1: abc,0,0"), seg(2097152, 2097152, {1}), errorSeg("Error in line 3: x"),
       seg(0, 512, {2, 2})},
      {seg(2097152, 2097152, {9}), seg(0, 512, {2})});
  EXPECT_EQ(r.diffs, 2) << "a digest of another length is a difference";
  EXPECT_EQ(r.errors, 2);
  EXPECT_EQ(content(),
            "\"Error in line 1: abc,0,0\"\r\n"
            "4096,8191\r\n"
            "Error in line 3: x\r\n"
            "0,0\r\n");
}

// The computed segments end early because the run failed: the expected
// segments left are taken (their sender finishes) and not compared.
TEST_F(Compare, ComputedSegmentsEndingOnAFailureStopTheComparison) {
  errs_.set("read img.dd at sector 4096 (byte 2097152): Input/output error");
  compareResult r = run({seg(0, 2097152, {1}), seg(2097152, 2097152, {2}), seg(4194304, 512, {3})},
                        {seg(0, 2097152, {9})});
  EXPECT_EQ(r.diffs, 1);
  EXPECT_EQ(content(), "0,4095\r\n");
}

TEST_F(Compare, MissingComputedSegmentComparesAgainstTheEmptyDigest) {
  compareResult r = run({seg(0, 512, {1})}, {});
  EXPECT_EQ(r.diffs, 1);
  EXPECT_EQ(content(), "0,0\r\n");
}

// A failure of the comparison itself is recorded for the run; the
// comparison stops there and both channels are taken to their end, so that
// their senders finish (the fixture joins them).
TEST_F(Compare, StartMismatchIsAnInternalErrorThatStopsTheComparison) {
  compareResult r = run({seg(512, 512, {1}), seg(1024, 512, {2})}, {seg(0, 512, {1}), seg(512, 512, {3})});
  EXPECT_EQ(errs_.error(), "Internal error: fileSegment start(512) is different from calculatedSegment start(0)");
  EXPECT_EQ(r.diffs, 0);
  EXPECT_EQ(content(), "");
}

TEST_F(Compare, ADiffFileFailureStopsTheComparison) {
  diffFile_.failAt(0, "write Diffs-h.csv: No space left on device");
  compareResult r = run({seg(0, 512, {1}), errorSeg("Error in line 2: x"), seg(512, 512, {2})},
                        {seg(0, 512, {9}), seg(512, 512, {8})});
  EXPECT_EQ(errs_.error(), "write Diffs-h.csv: No space left on device");
  EXPECT_EQ(r.diffs, 1) << "counted, then not written";
  EXPECT_EQ(r.errors, 0) << "nothing compared after the failure";
  EXPECT_EQ(content(), "");
}

}  // namespace
