#include "commands/compare.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "base/fatal.h"
#include "base/tasks.h"
#include "testing/fake_output.h"
#include "testing/fatal_catcher.h"

namespace {

segment seg(int64_t start, int64_t length, std::vector<uint8_t> hash) {
  return segment{start, length, std::move(hash), std::nullopt};
}

segment errorSeg(const std::string& text) {
  segment s;
  s.err = text;
  return s;
}

class Compare : public ::testing::Test {
 protected:
  // Feeds both channels from their own tasks, as the pipeline does.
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
    compareResult r = verifySegments(
        [&]() -> std::unique_ptr<outputFile> {
          creations_++;
          return handOver(diffFile_);
        },
        calcChan, fileChan, errs_);
    f.join();
    c.join();
    return r;
  }
  std::string content() const { return diffFile_.data(); }
  fakeOutput diffFile_{"Diffs-h.csv"};
  int creations_ = 0;
  firstError errs_;
};

TEST_F(Compare, EqualSegmentsCreateNoDiffFile) {
  compareResult r = run({seg(0, 4096, {1, 2}), seg(4096, 512, {3})}, {seg(0, 4096, {1, 2}), seg(4096, 512, {3})});
  EXPECT_EQ(r.diffs, 0);
  EXPECT_EQ(r.errors, 0);
  EXPECT_EQ(r.diffsFname, "");
  EXPECT_EQ(creations_, 0);
}

TEST_F(Compare, DifferencesAndErrorsStandInHashFileOrder) {
  compareResult r = run(
      {errorSeg("Error in line 1: abc,0,0"), seg(2097152, 2097152, {1}), errorSeg("Error in line 3: x"),
       seg(0, 512, {2, 2})},
      {seg(2097152, 2097152, {9}), seg(0, 512, {2})});
  EXPECT_EQ(r.diffs, 2) << "a digest of another length is a difference";
  EXPECT_EQ(r.errors, 2);
  EXPECT_EQ(r.diffsFname, "Diffs-h.csv");
  EXPECT_EQ(creations_, 1);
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

TEST(CompareDeathTest, StartMismatchIsAnInternalError) {
  EXPECT_EXIT(
      {
        reportFatalOnStderr();
        auto fileChan = makeChannel<segment>();
        auto calcChan = makeChannel<segment>();
        taskGroup tasks;
        tasks.start([=] { fileChan->send(seg(512, 512, {1})); });
        tasks.start([=] { calcChan->send(seg(0, 512, {1})); });
        firstError errs;
        verifySegments([] { return std::unique_ptr<outputFile>(); }, calcChan, fileChan, errs);
      },
      ::testing::ExitedWithCode(255),
      "\n.*: error: Internal error: fileSegment start\\(512\\) is different from calculatedSegment "
      "start\\(0\\)\n");
}

}  // namespace
