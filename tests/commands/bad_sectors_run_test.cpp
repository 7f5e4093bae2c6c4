// calc and verify over an image with unreadable sectors, in-process on fake
// files: with --bad-sectors=zero the digests are those of the image with
// those sectors zeroed, calc maps them, verify never passes a segment that
// holds one; with stop the report names the first of them.
#include <gtest/gtest.h>

#include <map>

#include "commands/calc.h"
#include "commands/verify.h"
#include "testing/fake_input.h"
#include "testing/fake_output.h"
#include "testing/sample_digests.h"

namespace {

constexpr int64_t MiB = 1024 * 1024;
// Four segments of 1 MiB, the last of 1000 bytes: sector 6145 is partial.
const std::string kImage = sampleBytes(3 * MiB + 1000);
constexpr int64_t kLastSector = (3 * MiB + 999) / 512;

struct badSpec {
  int64_t first;
  int64_t last;
  int failures = fakeInput::kSticky;
};

// The report line the program writes for a command's failure, or none.
std::string reportOf(const commandStatus& status) {
  if (!status) return "<no report>";
  return (status->newlineFirst ? "\n" : "") + std::string("quarnel: error: ") + status->message + "\n";
}

fakeInput imageWith(const std::vector<badSpec>& bad, const std::string& bytes = kImage) {
  fakeInput image("img.dd", bytes);
  for (const badSpec& b : bad) image.badSectors(b.first, b.last, b.failures);
  return image;
}

std::string zeroed(std::string bytes, const std::vector<badSpec>& bad) {
  for (const badSpec& b : bad) {
    if (b.failures != fakeInput::kSticky) continue;
    size_t end = std::min(bytes.size(), static_cast<size_t>((b.last + 1) * 512));
    std::fill(bytes.begin() + b.first * 512, bytes.begin() + static_cast<std::ptrdiff_t>(end), '\0');
  }
  return bytes;
}

// One calc run with 1 MiB segments; files are kept by their partial names:
// calc writes them, its caller publishes them.
struct calcRun {
  calcRun(fakeInput image, badSectorPolicy policy, int jobs) : input(std::move(image)) {
    args.segmentSize = MiB;
    args.input = handOver(input);
    args.hashNames = {"md5", "sha1"};
    args.jobs = jobs;
    args.badSectors = policy;
    args.createOutputFile = [this](const std::string& name, Error*) { return handOver(file(name + ".partial")); };
    args.finishedFileName = [](const std::string& name) { return name; };
    args.unreadableFileName = "Unreadable-img.dd.csv";
    args.createUnreadableFile = [this](Error*) { return handOver(file("Unreadable-img.dd.csv.partial")); };
  }
  fakeOutput& file(const std::string& name) { return outputs.try_emplace(name, name).first->second; }
  // What publishing would give: each file's finished name and content.
  std::map<std::string, std::string> written(const calcResult& result) {
    std::map<std::string, std::string> files;
    for (size_t i = 0; i < result.outputs.size(); i++) files[result.outputs[i]] = outputs.at(result.written[i]).data();
    if (!result.unreadableFile.empty()) files[result.unreadableFile] = outputs.at(result.unreadableWritten).data();
    return files;
  }
  fakeInput input;
  std::map<std::string, fakeOutput> outputs;
  calcArgs args;
};

struct calcCase {
  const char* name;
  std::vector<badSpec> bad;
  std::string map;  // the Unreadable- file, by hand
};

const calcCase kCalcCases[] = {
    {"one sector", {{100, 100}}, "100,100\r\n"},
    {"a run across two segments", {{2040, 2060}}, "2040,2060\r\n"},
    {"runs in order, adjacent ones merged", {{3000, 3001}, {10, 12}, {3002, 3004}}, "10,12\r\n3000,3004\r\n"},
    {"the very last, partial sector", {{kLastSector, kLastSector}}, "6145,6145\r\n"},
    {"a whole segment", {{2048, 4095}}, "2048,4095\r\n"},
    {"transient sectors only", {{500, 510, 1}}, ""},
    {"nothing unreadable", {}, ""},
};

TEST(BadSectorsCalc, ZeroWritesTheDigestsOfTheZeroedImageAndItsMap) {
  for (const calcCase& c : kCalcCases) {
    std::string oracle = zeroed(kImage, c.bad);
    for (int jobs : {1, 3}) {
      SCOPED_TRACE(std::string(c.name) + ", jobs " + std::to_string(jobs));
      calcRun run(imageWith(c.bad), badSectorPolicy::zero, jobs);
      calcResult result;
      EXPECT_EQ(reportOf(calc(run.args, false, &result)), "<no report>");
      EXPECT_EQ(run.written(result), (std::map<std::string, std::string>{
                                  {"md5", expectedHashFile("md5", oracle, MiB)},
                                  {"sha1", expectedHashFile("sha1", oracle, MiB)},
                                  {"Unreadable-img.dd.csv", c.map}}));
      EXPECT_EQ(result.unreadableFile, "Unreadable-img.dd.csv");
      EXPECT_EQ(calcExitCode(result), c.map.empty() ? 0 : kUnreadableExitCode);
    }
  }
}

TEST(BadSectorsCalc, TheWholeImageDigestCountsUnreadableSectorsAsZeros) {
  std::vector<badSpec> bad = {{2040, 2060}, {kLastSector, kLastSector}};
  calcRun run(imageWith(bad), badSectorPolicy::zero, 1);
  run.args.whole = true;
  calcResult result;
  EXPECT_EQ(reportOf(calc(run.args, false, &result)), "<no report>");
  ASSERT_EQ(result.wholes.size(), 2u);
  EXPECT_EQ(toHex(result.wholes[0].hash), hexDigest("md5", zeroed(kImage, bad)));
  EXPECT_EQ(toHex(result.wholes[1].hash), hexDigest("sha1", zeroed(kImage, bad)));
}

// Without the option nothing is mapped or zeroed: the run stops, naming the
// first unreadable sector, and publishes nothing.
TEST(BadSectorsCalc, StopReportsTheExactSectorAndPublishesNothing) {
  for (int jobs : {1, 3}) {
    SCOPED_TRACE(jobs);
    calcRun run(imageWith({{1030, 1031}}), badSectorPolicy::stop, jobs);
    calcResult result;
    EXPECT_EQ(reportOf(calc(run.args, false, &result)),
              "\nquarnel: error: read img.dd at sector 1030 (byte 527360): Input/output error (incomplete "
              "hash files kept: md5.partial, sha1.partial)\n");
    EXPECT_TRUE(run.written(result).empty());
    EXPECT_EQ(run.outputs.count("Unreadable-img.dd.csv.partial"), 0u);
  }
}

struct verifyRun {
  verifyRun(fakeInput image, const std::string& hashFile, badSectorPolicy policy, int jobs)
      : input(std::move(image)), hashes("hashes.csv", hashFile) {
    args.input = handOver(input);
    args.segmentHashesInput = handOver(hashes);
    args.createOutputFile = [this](Error*) { return handOver(diffs); };
    args.diffFileName = "Diffs-hashes.csv";
    args.badSectors = policy;
    args.jobs = jobs;
  }
  fakeInput input;
  fakeInput hashes;
  fakeOutput diffs{"Diffs-hashes.csv.partial"};
  verifyArgs args;
};

// A segment that holds an unreadable sector is never verified, even where
// its zero-filled digest is the one listed (the image held zeros there when
// it was hashed); it is counted and named in the diff file.
TEST(BadSectorsVerify, ASegmentWithAnUnreadableSectorIsNeverVerified) {
  std::vector<badSpec> bad = {{2100, 2100}, {2500, 2502}, {kLastSector, kLastSector}};
  const std::string zeros = zeroed(kImage, bad);
  std::string changed = kImage;
  changed[10] ^= 1;
  for (int jobs : {1, 3}) {
    for (const std::string* listed : {&kImage, &zeros}) {
      SCOPED_TRACE(std::to_string(jobs) + (listed == &zeros ? ", zero-filled digests listed" : ""));
      verifyRun run(imageWith(bad, changed), expectedHashFile("md5", *listed, MiB), badSectorPolicy::zero, jobs);
      verifyResult r;
      EXPECT_EQ(reportOf(verify(run.args, false, &r)), "<no report>");
      EXPECT_EQ(r.diffs, 1);
      EXPECT_EQ(r.unreadableSegments, 2);
      EXPECT_EQ(notVerified(r), 3);
      EXPECT_EQ(r.unreadable, (std::vector<sectorRun>{{2100, 2100}, {2500, 2502}, {6145, 6145}}));
      EXPECT_EQ(run.diffs.data(),
                "0,2047\r\n"
                "\"Segment 2048,4095 not verified: unreadable sectors 2100, 2500-2502\"\r\n"
                "\"Segment 6144,6145 not verified: unreadable sectors 6145\"\r\n");
    }
  }
}

TEST(BadSectorsVerify, StopReportsTheExactSector) {
  for (int jobs : {1, 3}) {
    SCOPED_TRACE(jobs);
    verifyRun run(imageWith({{4000, 4000}}), expectedHashFile("md5", kImage, MiB), badSectorPolicy::stop, jobs);
    verifyResult r;
    EXPECT_EQ(reportOf(verify(run.args, false, &r)),
              "\nquarnel: error: read img.dd at sector 4000 (byte 2048000): Input/output error\n");
  }
}

}  // namespace
