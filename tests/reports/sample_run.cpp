#include "reports/sample_run.h"

#include <string>

namespace {

constexpr int64_t kMiB = 1024 * 1024;

runFacts baseFacts(const std::string& command) {
  runFacts f;
  f.command = command;
  f.program = "quarnel";
  f.version = "2.0.0";
  f.build = "linux x86_64";
  f.revision = "0123abc";
  // The name holds markup characters and quotes so that a writer that forgets to escape them is
  // noticed.
  f.words = {"quarnel", command, "disk <1> & \"2\".img", "md5"};
  f.host = "lab-7";
  f.startTime = "2026-12-16T10:00:00.000Z";
  f.endTime = "2026-12-16T10:00:01.250Z";
  f.image = {"disk <1> & \"2\".img", "/cases/disk <1> & \"2\".img", 0, 512, ""};
  return f;
}

// A digest text that differs per range and algorithm.
std::string fakeDigest(int64_t index, size_t digits) {
  std::string hex = std::to_string(index * 7919 + static_cast<int64_t>(digits));
  // Pads at the front to the full length: index 3 with 32 digits gives 27 times a, then 23789. The
  // number must not be longer than digits, or the unsigned difference wraps.
  hex.insert(0, digits - hex.size(), 'a');
  return hex;
}

}  // namespace

void addBlockMap(runFacts& facts, const std::vector<sectorSpan>& changed) {
  facts.blockMap = "Blocks-disk.img.blk";
  facts.blockMapSha256 = std::string(64, 'b');
  facts.changedBlocks = changed;
  facts.changeKinds = "content of 1 file; file system structures: superblock; unallocated space";
  facts.outputs.push_back({"changed blocks", "Changed-Diffs-disk.img.csv", 12 * static_cast<int64_t>(changed.size()),
                           std::string(64, 'e')});
}

void addContainer(runFacts& f, const std::vector<std::string>& results) {
  containerFact c;
  c.media = "EWF image of 2 segment files, ev.E01 to ev.E02, 512 bytes per sector";
  c.header = {{"case number", "case <7> & \"8\""},
              {"examiner", "Jos\xc3\xa9 \x1b[31m"},
              {"notes", "seal\x01intact"},
              {"acquisition date", "2026-12-01T09:30:00"},
              {"set identifier", std::string(32, 'f')}};
  const char* const names[] = {"md5", "sha1"};
  for (size_t i = 0; i < results.size() && i < 2; i++) {
    size_t digits = i == 0 ? 32 : 40;
    std::string stored = fakeDigest(50 + static_cast<int64_t>(i), digits);
    c.stored.push_back({names[i], stored});
    storedCheckFact check{names[i], stored, "", results[i], ""};
    if (results[i] == "matches") check.computed = stored;
    if (results[i] == "differs") check.computed = fakeDigest(60 + static_cast<int64_t>(i), digits);
    if (results[i] == "not compared") check.reason = "the whole image is digested only with -w";
    f.storedChecks.push_back(check);
  }
  f.container = c;
}

rangeFact byteRange(rangeOutcome outcome, int64_t offset, int64_t length) {
  rangeFact r;
  r.outcome = outcome;
  r.offset = offset;
  r.length = length;
  // Both ends are inclusive, and a partly used last sector counts: offset 0 and length 1000 give
  // sectors 0 to 1. A length of 0 at a sector start would put the end before the start.
  r.sectors = {offset / 512, (offset + length + 511) / 512 - 1};
  return r;
}

sampleRun calcRun(int64_t size, int64_t segmentSize, bool twoAlgorithms) {
  sampleRun run{baseFacts("calc"), {}};
  run.facts.image.size = size;
  run.facts.segmentSize = segmentSize;
  run.facts.algorithms = twoAlgorithms ? std::vector<std::string>{"md5", "sha1"} : std::vector<std::string>{"md5"};
  // segmentSize must be above 0 or the loop never ends; a size of 0 gives no ranges. The last
  // range is cut to what is left.
  for (int64_t start = 0, i = 0; start < size; start += segmentSize, i++) {
    rangeFact r = byteRange(rangeOutcome::hashed, start, std::min(segmentSize, size - start));
    r.digests.push_back({"md5", fakeDigest(i, 32)});
    if (twoAlgorithms) r.digests.push_back({"sha1", fakeDigest(i, 40)});
    run.ranges.push_back(r);
  }
  run.facts.outputs.push_back({"output 1", "Hashes-disk.img-md5.csv", 123, std::string(64, 'b')});
  return run;
}

sampleRun verifyRun() {
  sampleRun run{baseFacts("verify"), {}};
  run.facts.image.size = 10 * 2 * kMiB;
  run.facts.algorithms = {"md5"};
  run.facts.hashFile = "Hashes-disk.img-md5.csv";
  run.facts.hashFileSha256 = std::string(64, 'c');
  for (int64_t i = 0; i < 9; i++) {
    rangeFact r = byteRange(rangeOutcome::matched, i * 2 * kMiB, 2 * kMiB);
    r.line = i + 1;
    r.digests.push_back({"md5", fakeDigest(i, 32)});
    r.outcome = rangeOutcome::matched;
    if (i == 3) {
      r.outcome = rangeOutcome::different;
      // No segment uses index 100, so the computed digest is sure to differ from the listed one.
      r.computed.push_back({"md5", fakeDigest(100, 32)});
    }
    if (i == 5) {
      // Discards the offset, length and digest set above, so that the unusable line carries only
      // its number and reason.
      r = rangeFact{};
      r.outcome = rangeOutcome::unusable;
      r.hasSectors = false;
      r.line = 6;
      r.reason = "Error in line 6: line 6, column 0: wrong number of fields in line";
    }
    run.ranges.push_back(r);
  }
  run.facts.listed = 9;
  run.facts.different = 1;
  run.facts.unusable = 1;
  // The nine listed segments less the unusable one.
  run.facts.coveredBytes = 8 * 2 * kMiB;
  run.facts.exitCode = 2;
  run.facts.outputs.push_back({"diff file", "Diffs-disk.img.csv", 40, std::string(64, 'd')});
  return run;
}

void writeReport(reportWriter& writer, const sampleRun& run) {
  writer.begin(run.facts);
  for (const rangeFact& r : run.ranges) writer.range(r);
  writer.end(run.facts);
}
