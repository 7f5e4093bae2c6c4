// calc and verify run in-process on fake files, through their seams: the
// input files of the records and the output file functions. A failure in a
// pipeline task is reported by the command itself once its tasks have
// ended, so the fatal catcher sees it; only a report from the middle of a
// running pipeline (verify's diff file) is a death test.
#include <gtest/gtest.h>

#include <map>

#include "base/interruption.h"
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

// The records of one calc run over image with 1 MiB segments. The files
// are kept here: open ones by their partial names, and the directory's
// files under their finished names once published.
struct calcRun {
  explicit calcRun(fakeInput image, std::vector<std::string> hashes = {"md5", "sha256"})
      : input(std::move(image)) {
    args.segmentSize = MiB;
    args.input = handOver(input);
    args.hashNames = std::move(hashes);
    args.createOutputFile = [this](const std::string& name) { return handOver(partial(name)); };
    args.finishedFileName = [](const std::string& name) { return finishedName(name); };
    args.publishOutputFile = [this](const std::string& name) -> Error {
      finished[finishedName(name)] = partial(name).data();
      return std::nullopt;
    };
  }
  static std::string finishedName(const std::string& hashName) { return "Hashes-img.dd-" + hashName + ".csv"; }
  fakeOutput& partial(const std::string& hashName) {
    std::string file = finishedName(hashName) + ".partial";
    return outputs.try_emplace(file, file).first->second;
  }
  fakeInput input;
  std::map<std::string, fakeOutput> outputs;
  std::map<std::string, std::string> finished;
  calcArgs args;
};

// The first count lines of a hash file.
std::string firstLines(const std::string& file, size_t count) {
  size_t end = 0;
  for (size_t i = 0; i < count; i++) end = file.find("\r\n", end) + 2;
  return file.substr(0, end);
}

const std::string kKept =
    " (incomplete hash files kept: Hashes-img.dd-md5.csv.partial, Hashes-img.dd-sha256.csv.partial)\n";

TEST(CalcRun, ProgressOffWritesOneHashFilePerAlgorithmAndNothingElse) {
  calcRun run(fakeInput("img.dd", kImage));
  testing::internal::CaptureStdout();
  std::vector<std::string> names = calc(run.args, false).outputs;
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(names, (std::vector<std::string>{"Hashes-img.dd-md5.csv", "Hashes-img.dd-sha256.csv"}));
  EXPECT_EQ(run.finished, (std::map<std::string, std::string>{
                              {"Hashes-img.dd-md5.csv", expectedHashFile("md5", kImage, MiB)},
                              {"Hashes-img.dd-sha256.csv", expectedHashFile("sha256", kImage, MiB)}}));
  for (const auto& [name, file] : run.outputs) {
    EXPECT_EQ(file.syncedSize(), static_cast<int64_t>(file.data().size())) << name << " synced whole";
    EXPECT_TRUE(file.closed()) << name << " closed before its rename";
  }
  EXPECT_TRUE(run.input.seeks().empty()) << "one pass from the start";
}

// Short reads are continued: the files are whole, with no gap, wherever
// the read comes up short, in the middle or in the last block.
TEST(CalcRun, ShortReadsLeaveNoGap) {
  for (int64_t at : {int64_t{0}, MiB / 2, MiB + 7, 3 * MiB + 500}) {
    SCOPED_TRACE(at);
    calcRun run(fakeInput("img.dd", kImage).shortReadAt(at), {"md5"});
    calc(run.args, false);
    EXPECT_EQ(run.finished.at("Hashes-img.dd-md5.csv"), expectedHashFile("md5", kImage, MiB));
  }
}

// Requests an interruption once the reads have delivered byte `at`.
class interruptedInput : public fakeInput {
 public:
  interruptedInput(fakeInput f, int64_t at) : fakeInput(std::move(f)), at_(at) {}
  ~interruptedInput() override { clearInterruptionForTesting(); }
  readResult Read(std::span<uint8_t> buffer) override {
    readResult r = fakeInput::Read(buffer);
    delivered_ += r.n;
    if (delivered_ > at_) requestInterruption();
    return r;
  }

 private:
  int64_t at_;
  int64_t delivered_ = 0;
};

struct calcFailure {
  const char* name;
  std::function<void(fakeInput&)> fault;
  size_t wholeSegments;  // segments finished before the failure
  std::string report;
};

// A failed run reports after every task has ended: both files keep the
// lines of every segment finished before the failure, under their partial
// names, and nothing is published.
TEST(CalcRun, AFailedRunKeepsTheFinishedLinesUnderPartialNamesOnly) {
  const std::string kIoReason = "Input/output error";
  const int64_t size = static_cast<int64_t>(kImage.size());
  const calcFailure cases[] = {
      {"read error in the second segment", [&](fakeInput& f) { f.errorAt(MiB + MiB / 2, kIoError); }, 1,
       "\nquarnel: error: read img.dd at sector 3072 (byte 1572864): " + kIoReason + kKept},
      {"read error at the first byte", [&](fakeInput& f) { f.errorAt(0, kIoError); }, 0,
       "\nquarnel: error: read img.dd at sector 0 (byte 0): " + kIoReason + kKept},
      {"read error in the last block", [&](fakeInput& f) { f.errorAt(size - 1, kIoError); }, 3,
       "\nquarnel: error: read img.dd at sector 6145 (byte 3146727): " + kIoReason + kKept},
      {"input cut short", [](fakeInput& f) { f.endAt(2 * MiB + 100); }, 2,
       "\nquarnel: error: input file changed size during the run: 3146728 bytes at the start, 2097252 "
       "bytes now" + kKept},
      {"input grown", [](fakeInput& f) { f.sizeChangeAt(MiB, 3 * MiB + 2000); }, 4,
       "\nquarnel: error: input file changed size during the run: 3146728 bytes at the start, 3147728 "
       "bytes now" + kKept},
  };
  for (const calcFailure& c : cases) {
    SCOPED_TRACE(c.name);
    fakeInput image("img.dd", kImage);
    c.fault(image);
    calcRun run(std::move(image));
    fatalCatcher fatal;
    EXPECT_EQ(fatal.reportOf([&] { calc(run.args, false); }), c.report);
    EXPECT_TRUE(run.finished.empty()) << "nothing under a finished name";
    for (const std::string hash : {"md5", "sha256"}) {
      EXPECT_EQ(run.partial(hash).data(), firstLines(expectedHashFile(hash, kImage, MiB), c.wholeSegments)) << hash;
    }
  }
}

TEST(CalcRun, InterruptionEndsTheRunAtTheNextBlockLikeAFailure) {
  interruptedInput image(fakeInput("img.dd", kImage), MiB + MiB / 2);
  calcRun run(fakeInput("img.dd", ""));
  run.args.input = handOver(image);
  fatalCatcher fatal;
  EXPECT_EQ(fatal.reportOf([&] { calc(run.args, false); }), "\nquarnel: error: interrupted" + kKept);
  EXPECT_TRUE(run.finished.empty());
  EXPECT_EQ(run.partial("md5").data(), firstLines(expectedHashFile("md5", kImage, MiB), 2))
      << "the block read when the request came is finished";
}

// A full disk under one file: it is cut back to its last whole line; the
// other file keeps whole lines only, as many as were finished meanwhile.
TEST(CalcRun, AFailedWriteLeavesWholeLinesOnly) {
  std::string md5File = expectedHashFile("md5", kImage, MiB);
  for (int64_t at : {int64_t{0}, int64_t{10}, static_cast<int64_t>(firstLines(md5File, 2).size()) + 5}) {
    SCOPED_TRACE(at);
    calcRun run(fakeInput("img.dd", kImage));
    run.partial("md5").failAt(at, "write Hashes-img.dd-md5.csv.partial: No space left on device");
    fatalCatcher fatal;
    EXPECT_EQ(fatal.reportOf([&] { calc(run.args, false); }),
              "\nquarnel: error: write Hashes-img.dd-md5.csv.partial: No space left on device" + kKept);
    EXPECT_TRUE(run.finished.empty());
    EXPECT_EQ(run.partial("md5").data(), firstLines(md5File, at == 0 ? 0 : at == 10 ? 0 : 2));
    std::string sha = run.partial("sha256").data();
    std::string shaFile = expectedHashFile("sha256", kImage, MiB);
    EXPECT_EQ(shaFile.substr(0, sha.size()), sha) << "a start of the right file";
    EXPECT_TRUE(sha.empty() || sha.ends_with("\r\n")) << "whole lines only";
  }
}

// Every file is created before any task starts; a refusal leaves no task
// behind and nothing under a finished name.
TEST(CalcRun, SecondOutputFileRefusedBeforeAnyReading) {
  calcRun run(fakeInput("img.dd", kImage));
  run.args.createOutputFile = [&, first = run.args.createOutputFile](const std::string& name) {
    if (name == "md5") return first(name);
    fatal("open Hashes-img.dd-" + name + ".csv.partial: Permission denied");
  };
  fatalCatcher fatal;
  EXPECT_EQ(fatal.reportOf([&] { calc(run.args, false); }),
            "quarnel: error: open Hashes-img.dd-sha256.csv.partial: Permission denied\n");
  EXPECT_TRUE(run.input.reads().empty());
  EXPECT_TRUE(run.finished.empty());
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
  EXPECT_EQ(verify(run.args, false).diffs, 2);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(run.diffs.data(), "0,2047\r\n4096,6143\r\n");
}

void verifyToTheEnd(verifyRun& run) {
  reportFatalOnStderr();
  verify(run.args, false);
}

TEST(VerifyRun, ReadErrorMidImageIsReportedAfterTheTasksHaveEnded) {
  verifyRun run(fakeInput("img.dd", kImage).errorAt(2 * MiB + 4096, kIoError),
                expectedHashFile("md5", kImage, MiB));
  fatalCatcher fatal;
  EXPECT_EQ(fatal.reportOf([&] { verify(run.args, false); }),
            "\nquarnel: error: read img.dd at sector 4104 (byte 2101248): Input/output error\n");
}

// A short read is continued: no false difference.
TEST(VerifyRun, ShortReadGivesNoFalseDifference) {
  verifyRun run(fakeInput("img.dd", kImage).shortReadAt(MiB + 5).shortReadAt(3 * MiB + 500),
                expectedHashFile("md5", kImage, MiB));
  EXPECT_EQ(verify(run.args, false).diffs, 0);
  EXPECT_EQ(run.diffs.data(), "");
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
