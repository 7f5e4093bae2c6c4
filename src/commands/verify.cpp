#include "commands/verify.h"

#include "base/fatal.h"
#include "base/relay.h"
#include "base/first_error.h"
#include "base/strings.h"
#include "base/tasks.h"
#include "commands/compare.h"
#include "commands/coverage.h"
#include "commands/hash_file_reader.h"
#include "commands/whole_image.h"
#include "engine/hash_registry.h"
#include "engine/hash_ranges.h"
#include "progress/progress.h"
#include "results/csv_reader.h"
#include "results/segment_line.h"

namespace {

// The first line must be usable: its digest length picks the algorithm.
std::vector<uint8_t> firstDigest(inputFile& hashes) {
  csvReader reader(hashes);
  segmentLine first = readSegmentLine(reader);
  if (first.eof) fatal("file with segment hashes is invalid");
  checkErr(first.err);
  return first.hash;
}

std::string summaryOf(const verifyArgs& args, const compareResult& r) {
  std::string s = formatString(
      "Segment hashes verified. \nInput data file: %s. Input hashes file: %s. \nNumber of "
      "different segments: %lld. ",
      args.input->Name().c_str(), args.segmentHashesInput->Name().c_str(),
      static_cast<long long>(r.diffs));
  if (r.diffs > 0) s += formatString("Different segments written to %s.", r.diffsFname.c_str());
  if (r.errors > 0) s += formatString("\nErrors during verify: %lld.", static_cast<long long>(r.errors));
  return s;
}

}  // namespace

verifyResult verify(verifyArgs& args, bool showProgress) {
  inputFile& hashes = *args.segmentHashesInput;
  std::vector<uint8_t> digest = firstDigest(hashes);
  progressCallbacks display = getProgress(showProgress, *args.input);
  hashContainer hc = getHashContainerByHash(digest);
  // The first look read ahead; the hash file reader starts from the top.
  checkErr(hashes.Seek(0, seekFrom::start).err);
  int64_t dataSize = fileSize(*args.input);

  // A read failure or an interruption is reported once every task has ended.
  firstError errs;
  taskGroup tasks;
  auto [readRanges, fileSegments] = readHashesFromFile(tasks, hashes, dataSize);
  // Parallel workers need the expected segments read ahead of the
  // comparer, or the hash file reader would hand out one range at a time.
  if (args.jobs != 1) {
    fileSegments = relayAhead(tasks, fileSegments, 2 * rangesAhead(args.jobs, {hc}));
  }
  std::vector<chanPtr<wholeDigest>> wholes;
  chanPtr<segment> hashed = hashRangesAndWhole(tasks, errs, *args.input, args.jobs, args.whole, {hc}, readRanges,
                                               display.progress, dataSize, kAnySize, &wholes)[0];
  auto seen = std::make_shared<coverage>();
  chanPtr<segment> calculated = countSegments(tasks, hashed, seen);
  compareResult r = verifySegments(args.createOutputFile, calculated, fileSegments, errs);
  std::vector<wholeDigest> whole = collectWholeDigests(wholes);
  tasks.wait();
  lnCheckErr(errs.error());

  verifyResult result{.computed = seen->segments(),
                      .diffs = r.diffs,
                      .errors = r.errors,
                      .coveredBytes = seen->bytes(),
                      .imageSize = dataSize,
                      .algorithm = hc.name,
                      .diffsFname = r.diffsFname,
                      .whole = std::nullopt};
  std::string summary = summaryOf(args, r);
  for (const wholeDigest& d : whole) {
    result.whole = d;
    summary.append("\n").append(wholeDigestLine(d));
  }
  display.finishProgress(summary);
  return result;
}
