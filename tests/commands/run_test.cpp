// calc and verify run in-process on fake files, through their seams: the
// input files of the records and createOutputFile. A failure in a pipeline
// task ends the process from that task's thread, so those cases are death
// tests.
#include <gtest/gtest.h>

#include <map>

#include "commands/calc.h"
#include "commands/verify.h"
#include "testing/fake_input.h"
#include "testing/fake_output.h"
#include "testing/fatal_catcher.h"
#include "testing/sample_digests.h"

namespace {

constexpr int64_t MiB = 1024 * 1024;
const std::string kImage = sampleBytes(3 * MiB + 1000);
const std::string kIoError = "read img.dd: Input/output error";

// The records of one calc run over image with 1 MiB segments; output files
// are kept here by name.
struct calcRun {
  explicit calcRun(fakeInput image, std::vector<std::string> hashes = {"md5", "sha256"})
      : input(std::move(image)) {
    args.segmentSize = MiB;
    args.input = handOver(input);
    args.hashNames = std::move(hashes);
    args.createOutputFile = [this](const std::string& name) {
      std::string file = "Hashes-img.dd-" + name + ".csv";
      return handOver(outputs.try_emplace(file, file).first->second);
    };
  }
  fakeInput input;
  std::map<std::string, fakeOutput> outputs;
  calcArgs args;
};

TEST(CalcRun, ProgressOffWritesOneHashFilePerAlgorithmAndNothingElse) {
  calcRun run(fakeInput("img.dd", kImage));
  testing::internal::CaptureStdout();
  std::vector<std::string> names = calc(run.args, false);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(names, (std::vector<std::string>{"Hashes-img.dd-md5.csv", "Hashes-img.dd-sha256.csv"}));
  EXPECT_EQ(run.outputs.at("Hashes-img.dd-md5.csv").data(), expectedHashFile("md5", kImage, MiB));
  EXPECT_EQ(run.outputs.at("Hashes-img.dd-sha256.csv").data(), expectedHashFile("sha256", kImage, MiB));
  EXPECT_TRUE(run.input.seeks().empty()) << "one pass from the start";
}

// Runs calc in a death-test child, where a fatal report goes to stderr.
void calcToTheEnd(calcRun& run) {
  reportFatalOnStderr();
  calc(run.args, false);
}

TEST(CalcRunDeathTest, ReadErrorMidImageIsFatalWithItsOwnText) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  calcRun run(fakeInput("img.dd", kImage).errorAt(MiB + MiB / 2, kIoError));
  EXPECT_EXIT(calcToTheEnd(run), ::testing::ExitedWithCode(kFatalExitCode),
              "^\nquarnel: error: " + kIoError + "\n$");
}

// The second hash file fails once the first pipeline has started: its
// creation is refused, or its first write fails.
TEST(CalcRunDeathTest, SecondOutputFileFailingIsFatal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  calcRun refused(fakeInput("img.dd", kImage));
  refused.args.createOutputFile = [&, first = refused.args.createOutputFile](const std::string& name) {
    if (name == "md5") return first(name);
    fatal("open Hashes-img.dd-" + name + ".csv: Permission denied");
  };
  EXPECT_EXIT(calcToTheEnd(refused), ::testing::ExitedWithCode(kFatalExitCode),
              "^quarnel: error: open Hashes-img.dd-sha256.csv: Permission denied\n$");

  calcRun full(fakeInput("img.dd", kImage));
  full.outputs.try_emplace("Hashes-img.dd-sha256.csv", "Hashes-img.dd-sha256.csv")
      .first->second.failAt(0, "write Hashes-img.dd-sha256.csv: No space left on device");
  EXPECT_EXIT(calcToTheEnd(full), ::testing::ExitedWithCode(kFatalExitCode),
              "^\nquarnel: error: write Hashes-img.dd-sha256.csv: No space left on device\n$");
}

// The records of one verify run of image against hashFile; the diff file is
// kept here.
struct verifyRun {
  verifyRun(fakeInput image, const std::string& hashFile)
      : input(std::move(image)), hashes("hashes.csv", hashFile) {
    args.input = handOver(input);
    args.segmentHashesInput = handOver(hashes);
    args.createOutputFile = [this] { return handOver(diffs); };
  }
  fakeInput input;
  fakeInput hashes;
  fakeOutput diffs{"Diffs-hashes.csv"};
  verifyArgs args;
};

TEST(VerifyRun, ProgressOffCountsDifferencesAndWritesThemInHashFileOrder) {
  std::string changed = kImage;
  changed[2 * MiB + 5] ^= 1;
  changed[10] ^= 1;
  verifyRun run(fakeInput("img.dd", changed), expectedHashFile("sha1", kImage, MiB));
  testing::internal::CaptureStdout();
  EXPECT_EQ(verify(run.args, false), 2);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(run.diffs.data(), "0,2047\r\n4096,6143\r\n");
}

void verifyToTheEnd(verifyRun& run) {
  reportFatalOnStderr();
  verify(run.args, false);
}

TEST(VerifyRunDeathTest, ReadErrorMidImageIsFatalWithItsOwnText) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  verifyRun run(fakeInput("img.dd", kImage).errorAt(2 * MiB + 4096, kIoError),
                expectedHashFile("md5", kImage, MiB));
  EXPECT_EXIT(verifyToTheEnd(run), ::testing::ExitedWithCode(kFatalExitCode),
              "^\nquarnel: error: " + kIoError + "\n$");
}

TEST(VerifyRunDeathTest, DiffFileWriteFailureIsFatal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  std::string changed = kImage;
  changed[0] ^= 1;
  verifyRun run(fakeInput("img.dd", changed), expectedHashFile("md5", kImage, MiB));
  run.diffs.failAt(0, "write Diffs-hashes.csv: No space left on device");
  EXPECT_EXIT(verifyToTheEnd(run), ::testing::ExitedWithCode(kFatalExitCode),
              "^\nquarnel: error: write Diffs-hashes.csv: No space left on device\n$");
}

}  // namespace
