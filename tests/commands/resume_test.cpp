// calc --resume in-process, through the record's seams: a run stopped by a
// read error or an interruption inside the first segment, between
// segments or in the last one leaves its partial files and their seals; a
// resumed run over the same image reads from the last kept segment on and
// ends with the files of an uninterrupted run, byte for byte. Partial
// files of another image, another segment size or out of step with each
// other, without a seal, with a seal of another run or source, or with
// lines that are not the ones sealed are refused and left as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "base/interruption.h"
#include "commands/calc.h"
#include "results/seal.h"
#include "testing/fake_input.h"
#include "testing/fake_output.h"
#include "testing/interrupted_input.h"
#include "testing/sample_digests.h"

namespace {

constexpr int64_t MiB = 1024 * 1024;
const std::string kImage = sampleBytes(5 * MiB + 1000);  // six segments of 1 MiB
const int64_t kSize = static_cast<int64_t>(kImage.size());

std::string partialName(const std::string& hash) { return "Hashes-img.dd-" + hash + ".csv.partial"; }
std::string sealOf(const std::string& hash) { return sealName(partialName(hash)); }

// What the fake image is, as its seals record it.
const std::vector<std::string> kSource = {"file,1,2,5243880,100.000000001,100.000000001"};

// The report line the program writes for a command's failure, or none.
std::string reportOf(const commandStatus& status) {
  if (!status) return "<no report>";
  return (status->newlineFirst ? "\n" : "") + std::string("quarnel: error: ") + status->message + "\n";
}

// One calc run over image with 1 MiB segments; with left, a resumed run
// that finds those partial files (name -> content). The files of a run
// that completed are its finished ones.
struct calcRun {
  calcRun(fakeInput image, std::vector<std::string> hashes, std::map<std::string, std::string> left = {},
          bool resume = false)
      : input(std::move(image)), left(std::move(left)) {
    args.segmentSize = MiB;
    args.input = handOver(input);
    args.hashNames = std::move(hashes);
    args.resume = resume;
    args.createOutputFile = [this](const std::string& name, Error*) { return handOver(output(partialName(name))); };
    args.finishedFileName = [](const std::string& name) { return name; };
    args.takeOverOutputFile = [this](const std::string& name, std::unique_ptr<inputFile>* content, Error*) {
      return takeOver(partialName(name), content);
    };
    args.createSealFile = [this](const std::string& name, Error*) { return handOver(output(sealOf(name))); };
    args.takeOverSealFile = [this](const std::string& name, std::unique_ptr<inputFile>* content, Error*) {
      return takeOver(sealOf(name), content);
    };
    args.identifySources = [this](inputFile&, std::vector<std::string>* facts) {
      *facts = source;
      return Error();
    };
  }

  fakeOutput& output(const std::string& file) { return outputs.try_emplace(file, file).first->second; }

  std::unique_ptr<outputFile> takeOver(const std::string& file, std::unique_ptr<inputFile>* content) {
    auto it = this->left.find(file);
    if (it == this->left.end()) return nullptr;
    fakeOutput& out = output(file);
    out.Write(std::span(reinterpret_cast<const uint8_t*>(it->second.data()), it->second.size()));
    *content = handOver(reads.try_emplace(file, file, it->second).first->second);
    return handOver(out);
  }

  // Runs calc; the finished files by hash name, when it completed.
  commandStatus run() {
    commandStatus status = calc(args, false, &result);
    if (status) return status;
    for (size_t i = 0; i < result.outputs.size(); i++) finished[result.outputs[i]] = outputs.at(result.written[i]).data();
    return status;
  }

  std::map<std::string, std::string> partials() const {
    std::map<std::string, std::string> files;
    for (const auto& [name, file] : outputs) files[name] = file.data();
    return files;
  }

  fakeInput input;
  std::vector<std::string> source = kSource;
  std::map<std::string, std::string> left;
  std::map<std::string, fakeInput> reads;
  std::map<std::string, fakeOutput> outputs;
  std::map<std::string, std::string> finished;
  calcResult result;
  calcArgs args;
};

std::map<std::string, std::string> expectedFiles(const std::vector<std::string>& hashes, const std::string& image) {
  std::map<std::string, std::string> files;
  for (const std::string& h : hashes) files[h] = expectedHashFile(h, image, MiB);
  return files;
}

struct stopCase {
  const char* title;
  int64_t at;
};

const stopCase kStops[] = {
    {"inside the first segment", MiB / 2},
    {"between segments", 2 * MiB},
    {"in the last segment", 5 * MiB + 600},
};

// The whole lines every partial file holds.
int64_t keptLines(const std::map<std::string, std::string>& left) {
  int64_t kept = INT64_MAX;
  for (const auto& [name, content] : left) {
    if (name.ends_with(".partial")) kept = std::min<int64_t>(kept, std::count(content.begin(), content.end(), '\n'));
  }
  return kept;
}

const std::vector<std::vector<std::string>> kHashSets = {{"md5"}, {"sha1", "sha256"}};

sealContents readSealText(const std::string& text) {
  fakeInput file("seal", text);
  return readSeal(file);
}

// The resumed run reads the last kept segment again and everything after.
void expectResumed(const std::map<std::string, std::string>& left, const std::vector<std::string>& hashes) {
  int64_t kept = keptLines(left);
  calcRun resumed(fakeInput("img.dd", kImage), hashes, left, true);
  EXPECT_EQ(reportOf(resumed.run()), "<no report>");
  EXPECT_EQ(resumed.finished, expectedFiles(hashes, kImage));
  int64_t from = kept > 0 ? (kept - 1) * MiB : 0;
  EXPECT_EQ(resumed.result.read.bytes, kSize - from);
  ASSERT_FALSE(resumed.input.reads().empty());
}

TEST(CalcResume, AfterAReadErrorEndsWithTheFilesOfAnUninterruptedRun) {
  for (const stopCase& stop : kStops) {
    for (const std::vector<std::string>& hashes : kHashSets) {
      SCOPED_TRACE(std::string(stop.title) + ", " + hashes[0]);
      fakeInput image("img.dd", kImage);
      image.errorAt(stop.at, "read img.dd: Input/output error");
      calcRun stopped(std::move(image), hashes);
      ASSERT_NE(reportOf(stopped.run()), "<no report>");
      std::map<std::string, std::string> left = stopped.partials();
      EXPECT_EQ(keptLines(left), stop.at / MiB - (stop.at % MiB == 0 ? 1 : 0)) << "a read error ends its segment";
      expectResumed(left, hashes);
    }
  }
}

TEST(CalcResume, AfterAnInterruptionEndsWithTheFilesOfAnUninterruptedRun) {
  for (const stopCase& stop : kStops) {
    for (const std::vector<std::string>& hashes : kHashSets) {
      SCOPED_TRACE(std::string(stop.title) + ", " + hashes[0]);
      interruptedInput image(fakeInput("img.dd", kImage), stop.at);
      calcRun stopped(fakeInput("img.dd", ""), hashes);
      stopped.args.input = handOver(image);
      EXPECT_NE(reportOf(stopped.run()).find("error: interrupted"), std::string::npos);
      clearInterruptionForTesting();
      std::map<std::string, std::string> left = stopped.partials();
      for (const auto& [name, content] : left) {
        EXPECT_TRUE(content.empty() || content.ends_with("\r\n")) << name;
        if (name.ends_with(".seal")) {
          EXPECT_EQ(readSealText(content).lines, keptLines(left)) << name;
        }
      }
      // A segment is one read here: the one in hand when the request comes is finished.
      EXPECT_EQ(keptLines(left), std::min<int64_t>(stop.at / MiB + 1, 6));
      expectResumed(left, hashes);
    }
  }
}

std::string linesOf(const std::string& file, size_t count) {
  size_t end = 0;
  for (size_t i = 0; i < count; i++) end = file.find("\r\n", end) + 2;
  return file.substr(0, end);
}

// The seal a run over source writes for partial, its first `sealed` lines
// sealed (all of them by default), made by the program's own sealing.
std::string sealFor(const std::string& hash, const std::string& partial, int64_t sealed = -1,
                    const std::vector<std::string>& source = kSource, int64_t segmentSize = MiB) {
  fakeOutput out("seal");
  std::string head = sealHeadText({hash, segmentSize, kSize, source});
  out.Write(std::span(reinterpret_cast<const uint8_t*>(head.data()), head.size()));
  lineSeal seal(out, newSealDigest(), 0, static_cast<int64_t>(head.size()));
  size_t at = 0;
  for (int64_t line = 0; line != sealed && partial.find("\r\n", at) != std::string::npos; line++) {
    size_t end = partial.find("\r\n", at) + 2;
    seal.add(std::span(reinterpret_cast<const uint8_t*>(partial.data() + at), end - at));
    EXPECT_EQ(seal.sealLine(), std::nullopt);
    at = end;
  }
  return out.data();
}

// Partial files with the seals of their every line.
std::map<std::string, std::string> sealed(std::map<std::string, std::string> partials) {
  std::map<std::string, std::string> files = partials;
  for (const auto& [name, content] : partials) {
    std::string hash = name.substr(14, name.find(".csv") - 14);
    files[sealOf(hash)] = sealFor(hash, content);
  }
  return files;
}

struct leftCase {
  const char* title;
  std::map<std::string, std::string> left;
  std::string report;  // empty: the run completes
};

// Swaps the digests of lines a and b (from 1): every line is still the
// line of its segment, with the digest of another.
std::string swapDigests(std::string file, size_t a, size_t b) {
  auto startOf = [&](size_t line) { return linesOf(file, line - 1).size(); };
  size_t at = startOf(a), bt = startOf(b), length = file.find(',', at) - at;
  std::string first = file.substr(at, length);
  file.replace(at, length, file.substr(bt, length));
  file.replace(bt, length, first);
  return file;
}

TEST(CalcResume, PartialFilesThatDoNotBelongAreRefusedAndLeftAsTheyWere) {
  const std::string md5 = expectedHashFile("md5", kImage, MiB);
  const std::string sha1 = expectedHashFile("sha1", kImage, MiB);
  const std::string otherImage = sampleBytes(5 * MiB + 1000, 9);
  const std::string otherMd5 = expectedHashFile("md5", otherImage, MiB);
  std::string edited = linesOf(md5, 3);
  edited[41] = edited[41] == '0' ? '1' : '0';  // the second line's digest
  const std::vector<std::string> otherSource = {"file,1,3,5243880,100.000000001,100.000000001"};
  const std::string kept = " (incomplete hash files kept: Hashes-img.dd-md5.csv.partial, "
                           "Hashes-img.dd-sha1.csv.partial)\n";
  const leftCase cases[] = {
      // The seal says the image is the same: a device written between the runs.
      {"another image under the same identity", sealed({{partialName("md5"), linesOf(otherMd5, 3)},
                                                        {partialName("sha1"), linesOf(sha1, 3)}}),
       "\nquarnel: error: cannot resume: Hashes-img.dd-md5.csv.partial was not written for this image: sectors "
       "4096 to 6143 hash differently" + kept},
      {"another segment size", {{partialName("md5"), linesOf(expectedHashFile("md5", kImage, 2 * MiB), 1)},
                                {partialName("sha1"), linesOf(sha1, 1)}},
       "\nquarnel: error: cannot resume: Hashes-img.dd-md5.csv.partial was not written with segments of 1048576 "
       "bytes over this image\n"},
      {"a longer image", {{partialName("md5"), md5 + md5.substr(0, 32) + ",12288,14335\r\n"},
                          {partialName("sha1"), sha1}},
       "\nquarnel: error: cannot resume: Hashes-img.dd-md5.csv.partial lists more segments than the image holds: "
       "it was not written for this image\n"},
      {"no seal", {{partialName("md5"), linesOf(md5, 3)}, {partialName("sha1"), linesOf(sha1, 3)},
                   {sealOf("md5"), sealFor("md5", linesOf(md5, 3))}},
       "\nquarnel: error: cannot resume: Hashes-img.dd-sha1.csv.partial has no seal "
       "(Hashes-img.dd-sha1.csv.partial.seal): nothing shows which image it was written for\n"},
      {"the seal of another source", {{partialName("md5"), linesOf(md5, 3)}, {partialName("sha1"), linesOf(sha1, 3)},
                                      {sealOf("md5"), sealFor("md5", linesOf(md5, 3), -1, otherSource)},
                                      {sealOf("sha1"), sealFor("sha1", linesOf(sha1, 3))}},
       "\nquarnel: error: cannot resume: img.dd is not the file or device Hashes-img.dd-md5.csv.partial was written "
       "from, or it has changed since\n"},
      {"the seal of another segment size",
       {{partialName("md5"), linesOf(md5, 3)}, {partialName("sha1"), linesOf(sha1, 3)},
        {sealOf("md5"), sealFor("md5", linesOf(md5, 3))},
        {sealOf("sha1"), sealFor("sha1", linesOf(sha1, 3), -1, kSource, 2 * MiB)}},
       "\nquarnel: error: cannot resume: Hashes-img.dd-sha1.csv.partial.seal is the seal of a run with another hash "
       "or segment size\n"},
      {"a seal with a line that is not its own",
       {{partialName("md5"), linesOf(md5, 3)}, {partialName("sha1"), linesOf(sha1, 3)},
        {sealOf("md5"), sealFor("md5", linesOf(md5, 3)) + "lines,4,00\r\n"},
        {sealOf("sha1"), sealFor("sha1", linesOf(sha1, 3))}},
       "\nquarnel: error: cannot resume: line 6 of Hashes-img.dd-md5.csv.partial.seal is not a line of a seal\n"},
      {"an edited early line", {{partialName("md5"), edited}, {partialName("sha1"), linesOf(sha1, 3)},
                                {sealOf("md5"), sealFor("md5", linesOf(md5, 3))},
                                {sealOf("sha1"), sealFor("sha1", linesOf(sha1, 3))}},
       "\nquarnel: error: cannot resume: Hashes-img.dd-md5.csv.partial has been changed since it was written: its "
       "first 3 lines are not those its seal records\n"},
      {"two digests swapped", {{partialName("md5"), linesOf(md5, 3)},
                               {partialName("sha1"), swapDigests(linesOf(sha1, 3), 1, 2)},
                               {sealOf("md5"), sealFor("md5", linesOf(md5, 3))},
                               {sealOf("sha1"), sealFor("sha1", linesOf(sha1, 3))}},
       "\nquarnel: error: cannot resume: Hashes-img.dd-sha1.csv.partial has been changed since it was written: its "
       "first 3 lines are not those its seal records\n"},
      {"sealed lines cut off", {{partialName("md5"), linesOf(md5, 2)}, {partialName("sha1"), linesOf(sha1, 3)},
                                {sealOf("md5"), sealFor("md5", linesOf(md5, 3))},
                                {sealOf("sha1"), sealFor("sha1", linesOf(sha1, 3))}},
       "\nquarnel: error: cannot resume: Hashes-img.dd-md5.csv.partial has been changed since it was written: its "
       "first 3 lines are not those its seal records\n"},
  };
  for (const leftCase& c : cases) {
    SCOPED_TRACE(c.title);
    calcRun resumed(fakeInput("img.dd", kImage), {"md5", "sha1"}, c.left, true);
    EXPECT_EQ(reportOf(resumed.run()), c.report);
    EXPECT_TRUE(resumed.finished.empty());
    std::map<std::string, std::string> after = resumed.partials();
    for (const auto& [name, content] : c.left) EXPECT_EQ(after[name], content) << name << " left as it was";
  }
}

// A run stopped by a read error, then its source changed (another file at
// the path, a write to it): the resumed run refuses and leaves every file.
TEST(CalcResume, AnImageThatChangedSinceTheStoppedRunIsRefused) {
  for (const char* jobs : {"1", "3"}) {
    SCOPED_TRACE(std::string("--jobs ") + jobs);
    fakeInput image("img.dd", kImage);
    image.errorAt(4 * MiB + 10, "read img.dd: Input/output error");
    calcRun stopped(std::move(image), {"md5", "sha1"});
    stopped.args.jobs = jobs[0] - '0';
    ASSERT_NE(reportOf(stopped.run()), "<no report>");
    std::map<std::string, std::string> left = stopped.partials();
    ASSERT_EQ(keptLines(left), 4);
    std::string changed = kImage;
    changed[MiB + 5] ^= 1;
    calcRun resumed(fakeInput("img.dd", changed), {"md5", "sha1"}, left, true);
    resumed.source = {"file,1,2,5243880,100.000000001,200.000000002"};
    EXPECT_EQ(reportOf(resumed.run()), "\nquarnel: error: cannot resume: img.dd is not the file or device "
                                       "Hashes-img.dd-md5.csv.partial was written from, or it has changed since\n");
    EXPECT_EQ(resumed.partials(), left);
    EXPECT_TRUE(resumed.input.reads().empty()) << "refused before a byte is read";
  }
}

// A seal that cannot be written (a full disk) ends the run as a hash
// file's failed write does; the line it was to seal stays unsealed, and a
// resumed run starts from the beginning.
TEST(CalcResume, ASealThatCannotBeWrittenEndsTheRun) {
  calcRun stopped(fakeInput("img.dd", kImage), {"md5"});
  size_t head = sealHeadText({"md5", MiB, kSize, kSource}).size();
  stopped.output(sealOf("md5")).failAt(static_cast<int64_t>(head) + 10, "write seal: No space left on device");
  EXPECT_EQ(reportOf(stopped.run()), "\nquarnel: error: write seal: No space left on device (incomplete hash files "
                                     "kept: Hashes-img.dd-md5.csv.partial)\n");
  std::map<std::string, std::string> left = stopped.partials();
  EXPECT_EQ(left[partialName("md5")], linesOf(expectedHashFile("md5", kImage, MiB), 1));
  EXPECT_EQ(readSealText(left[sealOf("md5")]).lines, 0);
  calcRun resumed(fakeInput("img.dd", kImage), {"md5"}, left, true);
  EXPECT_EQ(reportOf(resumed.run()), "<no report>");
  EXPECT_EQ(resumed.finished, expectedFiles({"md5"}, kImage));
  EXPECT_EQ(resumed.result.read.bytes, kSize) << "started from the beginning";
}

TEST(CalcResume, PartialFilesThatFitAreContinuedOrStartedAgain) {
  const std::string md5 = expectedHashFile("md5", kImage, MiB);
  const std::string sha1 = expectedHashFile("sha1", kImage, MiB);
  const leftCase cases[] = {
      {"a torn last line", sealed({{partialName("md5"), linesOf(md5, 3) + md5.substr(linesOf(md5, 3).size(), 30)},
                                   {partialName("sha1"), linesOf(sha1, 3)}}), ""},
      {"one writer a line ahead", sealed({{partialName("md5"), linesOf(md5, 4)}, {partialName("sha1"), linesOf(sha1, 3)}}),
       ""},
      {"a line written, not yet sealed", {{partialName("md5"), linesOf(md5, 4)}, {partialName("sha1"), linesOf(sha1, 3)},
                                          {sealOf("md5"), sealFor("md5", linesOf(md5, 4), 3)},
                                          {sealOf("sha1"), sealFor("sha1", linesOf(sha1, 3))}}, ""},
      {"every line, not yet published", sealed({{partialName("md5"), md5}, {partialName("sha1"), sha1}}), ""},
      {"one file missing", sealed({{partialName("md5"), linesOf(md5, 4)}}), ""},
      {"none", {}, ""},
      {"no whole line", {{partialName("md5"), "0123"}, {partialName("sha1"), ""}}, ""},
      {"no line sealed", {{partialName("md5"), linesOf(md5, 1)}, {partialName("sha1"), linesOf(sha1, 1)},
                          {sealOf("md5"), sealFor("md5", linesOf(md5, 1), 0)},
                          {sealOf("sha1"), sealFor("sha1", linesOf(sha1, 1), 0)}}, ""},
  };
  for (const leftCase& c : cases) {
    SCOPED_TRACE(c.title);
    calcRun resumed(fakeInput("img.dd", kImage), {"md5", "sha1"}, c.left, true);
    EXPECT_EQ(reportOf(resumed.run()), "<no report>");
    EXPECT_EQ(resumed.finished, expectedFiles({"md5", "sha1"}, kImage));
  }
}

}  // namespace
