#include "commands/report_ranges.h"

#include <algorithm>
#include <memory>

#include "base/file_system.h"
#include "results/csv_reader.h"
#include "results/hex.h"
#include "results/segment_line.h"

namespace {

// The bytes of the image the sectors stand for: the last sector of an image
// whose size is no multiple of 512 is partial.
rangeFact sectorRangeFact(rangeOutcome outcome, int64_t startLba, int64_t endLba, int64_t imageSize) {
  rangeFact r;
  r.outcome = outcome;
  r.sectors = {startLba, endLba};
  r.offset = startLba * kSectorSize;
  r.length = std::max<int64_t>(0, std::min((endLba + 1) * kSectorSize, imageSize) - r.offset);
  return r;
}

struct hashFileLines {
  std::unique_ptr<inputFile> file;
  std::unique_ptr<csvReader> reader;
};

Error openAll(const std::vector<std::string>& paths, std::vector<hashFileLines>* files) {
  for (const std::string& path : paths) {
    Error err;
    std::unique_ptr<inputFile> file = platform::openRead(path, &err);
    if (err) return err;
    auto reader = std::make_unique<csvReader>(*file);
    files->push_back({std::move(file), std::move(reader)});
  }
  return std::nullopt;
}

}  // namespace

Error reportHashedRanges(runReports& reports, const std::vector<std::string>& hashFiles,
                         const std::vector<std::string>& algorithms, int64_t imageSize) {
  std::vector<hashFileLines> files;
  if (Error err = openAll(hashFiles, &files)) return err;
  for (;;) {
    rangeFact r;
    for (size_t i = 0; i < files.size(); i++) {
      segmentLine line = readSegmentLine(*files[i].reader);
      if (line.eof) return std::nullopt;
      if (line.err) return files[i].file->Name() + ": " + *line.err;
      if (i == 0) r = sectorRangeFact(rangeOutcome::hashed, line.startLba, line.endLba, imageSize);
      r.digests.push_back({algorithms[i], hexEncode(line.hash)});
    }
    reports.range(r);
  }
}

rangeFact judgedRange(const segment& expected, const segment* computed, int64_t line,
                      const std::string& algorithm, int64_t imageSize) {
  rangeFact r;
  if (expected.err || !computed) {
    r.outcome = rangeOutcome::unusable;
    r.hasSectors = false;
    r.reason = expected.err.value_or("");
  } else {
    sectorRange s = touchedSectors(expected.start, expected.length);
    bool same = computed->hash == expected.hash;
    rangeOutcome outcome = same ? rangeOutcome::matched : rangeOutcome::different;
    // Zeros stand for unreadable sectors: such a segment never verifies.
    if (!computed->unreadable.empty()) outcome = rangeOutcome::unreadable;
    r = sectorRangeFact(outcome, s.startLba, s.endLba, imageSize);
    // Another tool's piece may start and end inside a sector: its own bytes.
    r.offset = expected.start;
    r.length = std::max<int64_t>(0, std::min(expected.start + expected.length, imageSize) - expected.start);
    if (!same) r.computed.push_back({algorithm, hexEncode(computed->hash)});
  }
  r.line = line;
  if (!expected.hash.empty()) r.digests.push_back({algorithm, hexEncode(expected.hash)});
  return r;
}
