// calc and verify run in-process on fake files, through their seams: the
// input files of the records and the output file functions. A failure comes
// back from the command once its tasks have ended, as the report that the
// program's top level writes for it.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "base/channel.h"
#include "base/interruption.h"
#include "commands/calc.h"
#include "commands/verify.h"
#include "engine/hash_ranges.h"
#include "engine/hash_registry.h"
#include "engine/workers_plan.h"
#include "testing/fake_input.h"
#include "testing/fake_output.h"
#include "testing/interrupted_input.h"
#include "testing/sample_digests.h"

namespace {

constexpr int64_t MiB = 1024 * 1024;
const std::string kImage = sampleBytes(3 * MiB + 1000);
const std::string kIoError = "read img.dd: Input/output error";

// The records of one calc run over image with 1 MiB segments. The files
// are kept here by their partial names: calc writes them, its caller
// publishes them.
struct calcRun {
  explicit calcRun(fakeInput image, std::vector<std::string> hashes = {"md5", "sha256"})
      : input(std::move(image)) {
    args.segmentSize = MiB;
    args.input = handOver(input);
    args.hashNames = std::move(hashes);
    args.createOutputFile = [this](const std::string& name, Error*) { return handOver(partial(name)); };
    args.finishedFileName = [](const std::string& name) { return finishedName(name); };
  }
  static std::string finishedName(const std::string& hashName) { return "Hashes-img.dd-" + hashName + ".csv"; }
  fakeOutput& partial(const std::string& hashName) {
    std::string file = finishedName(hashName) + ".partial";
    return outputs.try_emplace(file, file).first->second;
  }
  fakeInput input;
  // What publishing would give: each file's finished name and content.
  std::map<std::string, std::string> written(const calcResult& result) {
    std::map<std::string, std::string> files;
    for (size_t i = 0; i < result.outputs.size(); i++) files[result.outputs[i]] = outputs.at(result.written[i]).data();
    return files;
  }
  std::map<std::string, fakeOutput> outputs;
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

// The report line the program writes for a command's failure, or kNoReport.
const std::string kNoReport = "<no report>";
std::string reportOf(const commandStatus& status) {
  if (!status) return kNoReport;
  return (status->newlineFirst ? "\n" : "") + std::string("quarnel: error: ") + status->message + "\n" +
         (status->note.empty() ? "" : status->note + "\n");
}

std::string calcReport(calcArgs& args) {
  calcResult result;
  return reportOf(calc(args, false, &result));
}

verifyResult verifyWhole(verifyArgs& args) {
  verifyResult result;
  EXPECT_EQ(reportOf(verify(args, false, &result)), kNoReport);
  return result;
}

std::string verifyReport(verifyArgs& args) {
  verifyResult result;
  return reportOf(verify(args, false, &result));
}

TEST(CalcRun, ProgressOffWritesOneHashFilePerAlgorithmAndNothingElse) {
  calcRun run(fakeInput("img.dd", kImage));
  testing::internal::CaptureStdout();
  calcResult result;
  EXPECT_EQ(reportOf(calc(run.args, false, &result)), kNoReport);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(result.outputs, (std::vector<std::string>{"Hashes-img.dd-md5.csv", "Hashes-img.dd-sha256.csv"}));
  EXPECT_EQ(result.written,
            (std::vector<std::string>{"Hashes-img.dd-md5.csv.partial", "Hashes-img.dd-sha256.csv.partial"}));
  EXPECT_EQ(run.written(result), (std::map<std::string, std::string>{
                              {"Hashes-img.dd-md5.csv", expectedHashFile("md5", kImage, MiB)},
                              {"Hashes-img.dd-sha256.csv", expectedHashFile("sha256", kImage, MiB)}}));
  for (const auto& [name, file] : run.outputs) {
    EXPECT_EQ(file.syncedSize(), static_cast<int64_t>(file.data().size())) << name << " synced whole";
    EXPECT_TRUE(file.closed()) << name << " closed before it is published";
  }
  EXPECT_TRUE(run.input.seeks().empty()) << "one pass from the start";
}

// Short reads are continued: the files are whole, with no gap, wherever
// the read comes up short, in the middle or in the last block.
TEST(CalcRun, ShortReadsLeaveNoGap) {
  for (int64_t at : {int64_t{0}, MiB / 2, MiB + 7, 3 * MiB + 500}) {
    SCOPED_TRACE(at);
    calcRun run(fakeInput("img.dd", kImage).shortReadAt(at), {"md5"});
    calcResult result;
    EXPECT_EQ(reportOf(calc(run.args, false, &result)), kNoReport);
    EXPECT_EQ(run.written(result).at("Hashes-img.dd-md5.csv"), expectedHashFile("md5", kImage, MiB));
  }
}

struct calcFailure {
  const char* name;
  std::function<void(fakeInput&)> fault;
  size_t wholeSegments;  // segments finished before the failure
  std::string report;
};

// A failed run reports after every task has ended: both files keep the
// lines of every segment finished before the failure, under their partial
// names, and no result comes back to publish.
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
    EXPECT_EQ(calcReport(run.args), c.report);
    for (const std::string hash : {"md5", "sha256"}) {
      EXPECT_EQ(run.partial(hash).data(), firstLines(expectedHashFile(hash, kImage, MiB), c.wholeSegments)) << hash;
    }
  }
}

TEST(CalcRun, InterruptionEndsTheRunAtTheNextBlockLikeAFailure) {
  interruptedInput image(fakeInput("img.dd", kImage), MiB + MiB / 2);
  calcRun run(fakeInput("img.dd", ""));
  run.args.input = handOver(image);
  EXPECT_EQ(calcReport(run.args), "\nquarnel: error: interrupted" + kKept +
                                     "To continue this run from its partial hash files, run the same command "
                                     "again with --resume.\n");
  EXPECT_EQ(run.partial("md5").data(), firstLines(expectedHashFile("md5", kImage, MiB), 2))
      << "the block read when the request came is finished";
}

// An acquisition's image, written nowhere.
std::shared_ptr<imageStep> imageNowhere() {
  auto step = std::make_shared<imageStep>();
  step->open = [] { return Error(); };
  step->identities = [] { return std::vector<std::string>{}; };
  step->workingNames = [] { return std::vector<std::string>{}; };
  step->write = [](int64_t, std::span<const uint8_t>) { return Error(); };
  return step;
}

// Only where --resume can take the run up does the report say so: not
// after --whole (an EWF acquisition digests the whole source too) nor after
// --bad-sectors=zero, and not after a failure that is no interruption; a
// raw or split acquisition can be.
TEST(CalcRun, OnlyAnInterruptionThatCanBeResumedSaysHow) {
  const struct {
    const char* name;
    bool whole;
    badSectorPolicy badSectors;
    bool interrupted;
    bool note;
    bool acquisition = false;
  } cases[] = {
      {"interrupted", false, badSectorPolicy::stop, true, true},
      {"interrupted, --whole", true, badSectorPolicy::stop, true, false},
      {"interrupted, --bad-sectors=zero", false, badSectorPolicy::zero, true, false},
      {"a read error", false, badSectorPolicy::stop, false, false},
      {"an acquisition interrupted", false, badSectorPolicy::stop, true, true, true},
      {"an EWF acquisition interrupted", true, badSectorPolicy::stop, true, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    interruptedInput interrupted(fakeInput("img.dd", kImage), MiB + MiB / 2);
    fakeInput failing = fakeInput("img.dd", kImage).errorAt(MiB + 10, kIoError);
    calcRun run(fakeInput("img.dd", ""), {"md5"});
    if (c.interrupted) {
      run.args.input = handOver(interrupted);
    } else {
      run.args.input = handOver(failing);
    }
    run.args.whole = c.whole;
    run.args.badSectors = c.badSectors;
    if (c.acquisition) run.args.image = imageNowhere();
    fakeOutput map("Unreadable-img.dd.csv.partial");
    run.args.createUnreadableFile = [&map](Error*) { return handOver(map); };
    calcResult result;
    commandStatus status = calc(run.args, false, &result);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->message.starts_with("interrupted"), c.interrupted) << status->message;
    EXPECT_EQ(status->note.empty(), !c.note) << status->note;
  }
}

// How far the files may be behind the segments read when a run stops: the
// one reader finishes the segment in hand; parallel workers begin no range
// more than two rounds of ranges (one range per lane) past the first one
// not yet hashed, and every range hashed in order is written.
int64_t linesBehind(int jobs, const std::vector<std::string>& hashes) {
  if (jobs == 1) return 0;
  std::vector<hashContainer> containers;
  EXPECT_FALSE(getHashContainersByNames(hashes, &containers));
  std::vector<digestAlgorithm> algorithms;
  for (const hashContainer& c : containers) algorithms.push_back(c.algorithm);
  workersPlan plan = planForJobs(jobs, algorithms);
  return 2 * static_cast<int64_t>(plan.workers) * plan.lanes;
}

constexpr int64_t kSmallSegment = 4096;

// Bytes in which no two segments are alike: a line in the wrong place shows.
std::string patternedImage(int64_t size) {
  std::vector<uint8_t> bytes = fakeInput::patternBytes(0, size);
  return std::string(bytes.begin(), bytes.end());
}

// Stopped once the reads have delivered `segments` segments: the whole
// lines kept are those of an uninterrupted run, all but the last lanes'
// worth of what was read.
TEST(CalcRun, AStoppedRunKeepsALineForEverySegmentHashedButTheLastRounds) {
  const std::vector<std::string> hashes = {"md5", "sha256"};
  for (int jobs : {1, 2, 4}) {
    const int64_t behind = linesBehind(jobs, hashes);
    const int64_t segments = 3 * behind + 20;
    const std::string image = patternedImage(4 * segments * kSmallSegment);
    for (int64_t stop : {behind + 5, 3 * behind + 10}) {
      SCOPED_TRACE(std::to_string(jobs) + " jobs, stopped after " + std::to_string(stop) + " segments");
      interruptedInput stopped(fakeInput("img.dd", image), stop * kSmallSegment);
      calcRun run(fakeInput("img.dd", ""), hashes);
      run.args.input = handOver(stopped);
      run.args.segmentSize = kSmallSegment;
      run.args.jobs = jobs;
      EXPECT_NE(calcReport(run.args).find("error: interrupted"), std::string::npos);
      for (const std::string& hash : hashes) {
        std::string kept = run.partial(hash).data();
        int64_t lines = std::count(kept.begin(), kept.end(), '\n');
        EXPECT_GE(lines, stop - behind) << hash;
        EXPECT_EQ(kept, firstLines(expectedHashFile(hash, image, kSmallSegment), lines)) << hash;
      }
    }
  }
}

// A full disk under one file: it is cut back to its last whole line; the
// other file keeps whole lines only, as many as were finished meanwhile.
TEST(CalcRun, AFailedWriteLeavesWholeLinesOnly) {
  std::string md5File = expectedHashFile("md5", kImage, MiB);
  for (int64_t at : {int64_t{0}, int64_t{10}, static_cast<int64_t>(firstLines(md5File, 2).size()) + 5}) {
    SCOPED_TRACE(at);
    calcRun run(fakeInput("img.dd", kImage));
    run.partial("md5").failAt(at, "write Hashes-img.dd-md5.csv.partial: No space left on device");
    EXPECT_EQ(calcReport(run.args),
              "\nquarnel: error: write Hashes-img.dd-md5.csv.partial: No space left on device" + kKept);
      EXPECT_EQ(run.partial("md5").data(), firstLines(md5File, at == 0 ? 0 : at == 10 ? 0 : 2));
    std::string sha = run.partial("sha256").data();
    std::string shaFile = expectedHashFile("sha256", kImage, MiB);
    EXPECT_EQ(shaFile.substr(0, sha.size()), sha) << "a start of the right file";
    EXPECT_TRUE(sha.empty() || sha.ends_with("\r\n")) << "whole lines only";
  }
}

// Parallel workers end like the one reader: an image that grows during
// the run fails with the same words once every segment is written.
TEST(CalcRun, WorkersFailAnImageThatGrewAsTheReaderDoes) {
  for (int jobs : {1, 2, 0}) {
    SCOPED_TRACE(std::to_string(jobs) + " jobs");
    calcRun run(fakeInput("img.dd", kImage).sizeChangeAt(MiB, 3 * MiB + 2000));
    run.args.jobs = jobs;
    calcResult result;
    EXPECT_EQ(reportOf(calc(run.args, false, &result)),
              "\nquarnel: error: input file changed size during the run: 3146728 bytes at the start, 3147728 "
              "bytes now" + kKept);
    EXPECT_TRUE(result.outputs.empty()) << "nothing to publish";
    EXPECT_EQ(run.partial("md5").data(), expectedHashFile("md5", kImage, MiB));
  }
}

// A writer's failure stops the workers within one block. However late the
// writer gets to its first line, the workers cannot have read more than
// the segments waiting for it (one stage's queue), those the delivery has
// taken in order and not yet sent (at most a window), the ones handed out
// beyond them (another window) and one block per lane: far fewer than the
// image holds.
TEST(CalcRun, WorkersStopReadingOnceAWriteHasFailed) {
  constexpr int64_t kSegment = 4096;
  std::vector<hashContainer> md5;
  ASSERT_FALSE(getHashContainersByNames({"md5"}, &md5));
  for (int jobs : {2, 0}) {
    SCOPED_TRACE(std::to_string(jobs) + " jobs");
    const int64_t bound = (static_cast<int64_t>(kLineQueue) + 3 * rangesAhead(jobs, md5) + 2) * kSegment;
    calcRun run(fakeInput::patterned("img.dd", 4 * bound), {"md5"});
    run.args.segmentSize = kSegment;
    run.args.jobs = jobs;
    run.partial("md5").failAt(0, "write Hashes-img.dd-md5.csv.partial: No space left on device");
    EXPECT_EQ(calcReport(run.args),
              "\nquarnel: error: write Hashes-img.dd-md5.csv.partial: No space left on device "
              "(incomplete hash files kept: Hashes-img.dd-md5.csv.partial)\n");
    int64_t read = 0;
    for (const readCall& r : run.input.reads()) read += r.offered;
    EXPECT_LE(read, bound) << "read on after the failure";
  }
}

// Every file is created before any task starts; a refusal leaves no task
// behind.
TEST(CalcRun, SecondOutputFileRefusedBeforeAnyReading) {
  calcRun run(fakeInput("img.dd", kImage));
  run.args.createOutputFile = [&, first = run.args.createOutputFile](const std::string& name, Error* err) {
    if (name == "md5") return first(name, err);
    *err = "open Hashes-img.dd-" + name + ".csv.partial: Permission denied";
    return std::unique_ptr<outputFile>();
  };
  EXPECT_EQ(calcReport(run.args), "\nquarnel: error: open Hashes-img.dd-sha256.csv.partial: Permission denied\n");
  EXPECT_TRUE(run.input.reads().empty());
}

// The records of one verify run of image against hashFile; the diff file is
// kept here.
struct verifyRun {
  verifyRun(fakeInput image, const std::string& hashFile)
      : input(std::move(image)), hashes("hashes.csv", hashFile) {
    args.input = handOver(input);
    args.segmentHashesInput = handOver(hashes);
    args.createOutputFile = [this](Error*) { return handOver(diffs); };
    args.diffFileName = "Diffs-hashes.csv";
  }
  fakeInput input;
  fakeInput hashes;
  fakeOutput diffs{"Diffs-hashes.csv.partial"};
  verifyArgs args;
};

TEST(VerifyRun, ProgressOffCountsDifferencesAndWritesThemInHashFileOrder) {
  std::string changed = kImage;
  changed[2 * MiB + 5] ^= 1;
  changed[10] ^= 1;
  verifyRun run(fakeInput("img.dd", changed), expectedHashFile("sha1", kImage, MiB));
  testing::internal::CaptureStdout();
  EXPECT_EQ(verifyWhole(run.args).diffs, 2);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(run.diffs.data(), "0,2047\r\n4096,6143\r\n");
}

TEST(VerifyRun, ReadErrorMidImageIsReportedAfterTheTasksHaveEnded) {
  verifyRun run(fakeInput("img.dd", kImage).errorAt(2 * MiB + 4096, kIoError),
                expectedHashFile("md5", kImage, MiB));
  EXPECT_EQ(verifyReport(run.args),
            "\nquarnel: error: read img.dd at sector 4104 (byte 2101248): Input/output error\n");
}

// A short read is continued: no false difference.
TEST(VerifyRun, ShortReadGivesNoFalseDifference) {
  verifyRun run(fakeInput("img.dd", kImage).shortReadAt(MiB + 5).shortReadAt(3 * MiB + 500),
                expectedHashFile("md5", kImage, MiB));
  EXPECT_EQ(verifyWhole(run.args).diffs, 0);
  EXPECT_EQ(run.diffs.data(), "");
}

// The failure stops the comparison; every task ends before it comes back.
TEST(VerifyRun, DiffFileWriteFailureIsReportedAfterTheTasksHaveEnded) {
  std::string changed = kImage;
  changed[0] ^= 1;
  verifyRun run(fakeInput("img.dd", changed), expectedHashFile("md5", kImage, MiB));
  run.diffs.failAt(0, "write Diffs-hashes.csv.partial: No space left on device");
  EXPECT_EQ(verifyReport(run.args), "\nquarnel: error: write Diffs-hashes.csv.partial: No space left on device\n");
  EXPECT_EQ(run.diffs.data(), "");
}

// verify's diff file keeps pace as calc's hash files do: stopped after
// `stop` segments of an image that differs in every other one, it holds
// the line of every differing segment before the last rounds.
TEST(VerifyRun, AStoppedRunKeepsALineForEveryDifferenceHashedButTheLastRounds) {
  for (int jobs : {1, 2, 4}) {
    const int64_t behind = linesBehind(jobs, {"md5"});
    const int64_t segments = 4 * behind + 40;
    const std::string image = patternedImage(segments * kSmallSegment);
    std::string changed = image, diffs;
    for (int64_t i = 0; i < segments; i += 2) {
      changed[i * kSmallSegment + 7] ^= 1;
      diffs += std::to_string(i * 8) + "," + std::to_string(i * 8 + 7) + "\r\n";
    }
    const int64_t stop = 3 * behind + 10;
    SCOPED_TRACE(std::to_string(jobs) + " jobs");
    interruptedInput stopped(fakeInput("img.dd", changed), stop * kSmallSegment);
    verifyRun run(fakeInput("img.dd", ""), expectedHashFile("md5", image, kSmallSegment));
    run.args.input = handOver(stopped);
    run.args.jobs = jobs;
    EXPECT_NE(verifyReport(run.args).find("error: interrupted"), std::string::npos);
    std::string kept = run.diffs.data();
    int64_t lines = std::count(kept.begin(), kept.end(), '\n');
    EXPECT_GE(lines, (stop - behind) / 2);
    EXPECT_EQ(kept, firstLines(diffs, lines));
  }
}

// Failures before any task starts come as they are: nothing of the run has
// reached the console. What the hash file's first line refuses is refused
// before the diff file is created.
TEST(VerifyRun, FailuresBeforeAnyReadingAreReportedAsTheyAre) {
  const struct {
    const char* name;
    std::string hashFile;
    Error createFailure;
    std::string report;
  } cases[] = {
      {"empty hash file", "", std::nullopt, "quarnel: error: file with segment hashes is invalid\n"},
      {"unknown digest length", "abcd,0,0\r\n", std::nullopt,
       "quarnel: error: unknown hash type with digest length 2.\n"},
      {"unusable first line", "xyz,0,0\r\n", std::nullopt, "quarnel: error: xyz,0,0\n"},
      {"diff file not created", expectedHashFile("md5", kImage, MiB),
       "open Diffs-hashes.csv.partial: Permission denied",
       "quarnel: error: open Diffs-hashes.csv.partial: Permission denied\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    verifyRun run(fakeInput("img.dd", kImage), c.hashFile);
    if (c.createFailure) {
      run.args.createOutputFile = [&c](Error* err) {
        *err = c.createFailure;
        return std::unique_ptr<outputFile>();
      };
    }
    bool created = false;
    run.args.createOutputFile = [&created, create = run.args.createOutputFile](Error* err) {
      created = true;
      return create(err);
    };
    EXPECT_EQ(verifyReport(run.args), c.report);
    EXPECT_TRUE(run.input.reads().empty());
    EXPECT_EQ(created, c.createFailure.has_value()) << "the diff file is created only for a run that can start";
  }
}

// A run that ends before it has judged a line has verified nothing: its
// files are discarded and the error names none. One that ends later keeps
// them.
TEST(VerifyRun, AFailureBeforeTheFirstComparisonDiscardsTheRunsFiles) {
  const struct {
    int64_t errorAt;
    bool discarded;
  } cases[] = {{100, true}, {MiB - 1, true}, {MiB + 100, false}, {3 * MiB + 10, false}};
  for (int jobs : {1, 3}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::to_string(c.errorAt) + " with " + std::to_string(jobs) + " jobs");
      verifyRun run(fakeInput("img.dd", kImage).errorAt(c.errorAt, kIoError), expectedHashFile("md5", kImage, MiB));
      run.args.jobs = jobs;
      bool discarded = false;
      run.args.discardOutputs = [&discarded] { discarded = true; };
      std::string report = verifyReport(run.args);
      EXPECT_TRUE(report.starts_with("\nquarnel: error: read img.dd at sector ")) << report;
      EXPECT_EQ(discarded, c.discarded);
    }
  }
}

}  // namespace
