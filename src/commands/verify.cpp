#include "commands/verify.h"

#include "base/first_error.h"
#include "base/relay.h"
#include "base/strings.h"
#include "base/tasks.h"
#include "commands/compare.h"
#include "commands/coverage.h"
#include "commands/hash_file_reader.h"
#include "commands/whole_image.h"
#include "engine/hash_ranges.h"
#include "engine/hash_registry.h"
#include "progress/progress.h"
#include "results/csv_reader.h"
#include "results/segment_line.h"

namespace {

// The first line must be usable: its digest length picks the algorithm.
// The hash file reader then starts again from the top.
Error algorithmOf(inputFile& hashes, hashContainer* hc) {
  csvReader reader(hashes);
  segmentLine first = readSegmentLine(reader);
  if (first.eof) return "file with segment hashes is invalid";
  if (first.err) return first.err;
  if (Error err = getHashContainerByHash(first.hash, hc)) return err;
  return hashes.Seek(0, seekFrom::start).err;
}

std::string summaryOf(const verifyArgs& args, const compareResult& r) {
  std::string s = formatString(
      "Segment hashes verified. \nInput data file: %s. Input hashes file: %s. \nNumber of "
      "different segments: %lld. ",
      args.input->Name().c_str(), args.segmentHashesInput->Name().c_str(),
      static_cast<long long>(r.diffs));
  if (r.diffs > 0) s += formatString("Different segments written to %s.", r.diffsFname.c_str());
  if (r.errors > 0) s += formatString("\nErrors during verify: %lld.", static_cast<long long>(r.errors));
  if (args.badSectors == badSectorPolicy::zero) {
    s += formatString("\nSegments with unreadable sectors, not verified: %lld (%lld sectors read as zeros).",
                      static_cast<long long>(r.unreadableSegments), static_cast<long long>(sectorsIn(r.unreadable)));
    if (r.unreadableSegments > 0) s += formatString(" Listed in %s.", r.diffsFname.c_str());
  }
  return s;
}

}  // namespace

commandStatus verify(verifyArgs& args, bool showProgress, verifyResult* result) {
  inputFile& hashes = *args.segmentHashesInput;
  hashContainer hc;
  if (Error err = algorithmOf(hashes, &hc)) return reportAsIs(*err);
  int64_t dataSize = 0;
  if (Error err = fileSize(*args.input, &dataSize)) return reportAsIs(*err);
  progressCallbacks display = getProgress(showProgress, dataSize);

  // A read failure or an interruption is reported once every task has ended.
  firstError errs;
  taskGroup tasks;
  auto [readRanges, fileSegments] = readHashesFromFile(tasks, errs, hashes, dataSize);
  // Parallel workers need the expected segments read ahead of the
  // comparer, or the hash file reader would hand out one range at a time.
  if (args.jobs != 1) {
    fileSegments = relayAhead(tasks, fileSegments, 2 * rangesAhead(args.jobs, {hc}));
  }
  std::vector<chanPtr<wholeDigest>> wholes;
  chanPtr<segment> hashed = hashRangesAndWhole(tasks, errs, *args.input, args.jobs, args.whole, {hc}, readRanges,
                                               display.progress, dataSize, kAnySize, &wholes,
                                               args.badSectors)[0];
  auto seen = std::make_shared<coverage>();
  chanPtr<segment> calculated = countSegments(tasks, hashed, seen);
  compareResult r = verifySegments(args.createOutputFile, calculated, fileSegments, errs);
  std::vector<wholeDigest> whole = collectWholeDigests(wholes);
  tasks.wait();
  if (Error err = errs.error()) return reportOnNewLine(*err);

  *result = verifyResult{.computed = seen->segments(),
                         .diffs = r.diffs,
                         .errors = r.errors,
                         .coveredBytes = seen->bytes(),
                         .imageSize = dataSize,
                         .algorithm = hc.name,
                         .diffsFname = r.diffsFname,
                         .whole = std::nullopt,
                         .badSectors = args.badSectors,
                         .unreadableSegments = r.unreadableSegments,
                         .unreadable = r.unreadable};
  std::string summary = summaryOf(args, r);
  for (const wholeDigest& d : whole) {
    result->whole = d;
    summary.append("\n").append(wholeDigestLine(d));
  }
  display.finishProgress(summary);
  return std::nullopt;
}
