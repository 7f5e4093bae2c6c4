#include "commands/verify.h"

#include <algorithm>

#include "base/first_error.h"
#include "base/strings.h"
#include "base/tasks.h"
#include "commands/compare.h"
#include "commands/coverage.h"
#include "run/explain_step.h"
#include "commands/hash_file_reader.h"
#include "run/report_facts.h"
#include "commands/report_ranges.h"
#include "run/run_reports.h"
#include "run/read_tally.h"
#include "run/whole_image.h"
#include "engine/hash_ranges.h"
#include "engine/hash_registry.h"
#include "progress/progress.h"
#include "reports/report_text.h"
#include "results/csv_reader.h"
#include "results/hex.h"
#include "results/peer_hashes.h"
#include "results/peer_pieces.h"
#include "results/segment_line.h"

namespace {

// What the hash file lists: a segment hash file is read line by line as the
// run goes; another tool's file is read through once before anything is
// created, for its algorithms, then piece by piece as the run goes.
struct listedHashes {
  peerFormat format = peerFormat::none;
  std::shared_ptr<peerPieces> peer;
};

// The first line must be usable: its digest length picks the algorithm.
// The hash file reader then starts again from the top.
Error algorithmOf(inputFile& hashes, hashContainer* hc, segment* firstSegment) {
  csvReader reader(hashes);
  segmentLine first = readSegmentLine(reader);
  if (first.eof) return "file with segment hashes is invalid";
  if (first.err) return first.err;
  if (Error err = getHashContainerByHash(first.hash, hc)) return err;
  firstSegment->start = first.startLba * kSectorSize;
  firstSegment->length = (first.endLba - first.startLba + 1) * kSectorSize;
  return hashes.Seek(0, seekFrom::start).err;
}

// The block map, whole, of this image and of blocks that tile the hash
// file's segments; or the reason it is refused, before any file is made.
Error loadBlockMap(verifyArgs& args, const segment& first, int64_t imageSize, blockMap* map) {
  if (!args.blockMapInput) return std::nullopt;
  const std::string& name = args.blockMapInput->Name();
  if (Error err = readBlockMap(*args.blockMapInput, map)) return err;
  if (Error err = blockMapFits(*map, name, imageSize)) return err;
  return blockMapTiles(*map, name, first, imageSize);
}

// With a block map: the changed blocks of the differing segments, in the
// Changed- file under its partial name, synced and closed.
Error narrowChanges(verifyArgs& args, const blockMap& map, compareResult& r, verifyResult* result) {
  if (!args.blockMapInput) return std::nullopt;
  result->blocks = findChangedBlocks(map, r.narrowed);
  r.narrowed.clear();
  Error err;
  std::unique_ptr<outputFile> file = args.createChangedFile(&err);
  if (err) return err;
  result->blockMapFile = args.blockMapInput->Name();
  result->changedFile = args.changedFileName;
  result->changedWritten = file->Name();
  err = writeChangedFile(*file, result->blocks);
  if (!err) err = file->Sync();
  Error closed = file->Close();
  return err ? err : closed;
}

// A segment hash file names its algorithm by its digests' length only.
Error checkNamedAlgorithm(const verifyArgs& args, const hashContainer& hc) {
  if (args.algorithm.empty() || lowerCase(args.algorithm) == hc.name) return std::nullopt;
  return "the hash file lists no " + lowerCase(args.algorithm) + " digests (it lists " + hc.name + ")";
}

Error readPeerFile(verifyArgs& args, listedHashes* listed, hashContainer* hc, segment* first) {
  listed->peer = std::make_shared<peerPieces>(listed->format, *args.segmentHashesInput);
  if (Error err = listed->peer->survey()) return err;
  std::string chosen;
  if (Error err = listed->peer->choose(args.algorithm, &chosen)) return err;
  std::vector<hashContainer> containers;
  if (Error err = getHashContainersByNames({chosen}, &containers)) return err;
  *hc = containers[0];
  if (auto bytes = listed->peer->firstPiece(chosen)) {
    first->start = bytes->first;
    first->length = bytes->second;
  }
  return std::nullopt;
}

// The hash file's algorithm and its first range (for the block map's
// check), from quarnel's own lines or another tool's pieces.
Error readListed(verifyArgs& args, listedHashes* listed, hashContainer* hc, segment* first) {
  inputFile& hashes = *args.segmentHashesInput;
  if (Error err = peekPeerFormat(hashes, &listed->format)) return err;
  if (listed->format != peerFormat::none) return readPeerFile(args, listed, hc, first);
  if (Error err = algorithmOf(hashes, hc, first)) return err;
  return checkNamedAlgorithm(args, *hc);
}

// The images another tool's file names whose name is not the image's.
std::string otherImagesLine(const verifyArgs& args, const listedHashes& listed) {
  std::string s;
  std::string own = imageBaseName(args.input->Name());
  if (!listed.peer) return s;
  for (const std::string& name : listed.peer->listed().imageNames)
    if (imageBaseName(name) != own) s += "Warning: the hash file names the image " + name + ", verified against " +
                                   args.input->Name() + " as given.\n";
  return s;
}

void checkListedWholes(const listedHashes& listed, const std::vector<wholeDigest>& whole, bool asked,
                       verifyResult* r) {
  std::vector<storedDigest> totals;
  if (listed.peer)
    for (const listedWhole& w : listed.peer->listed().wholes) totals.push_back({w.algorithm, w.hash});
  r->listedWholes = checkStoredDigests(totals, whole);
  r->listedUncompared = uncomparedStoredDigests(totals, r->listedWholes, asked);
}

std::string listedCheckLine(const storedCheck& c) {
  if (c.matches()) return "listed " + c.name + " matches";
  return "listed " + c.name + " differs: listed " + hexEncode(c.stored) + ", computed " + hexEncode(c.computed);
}

std::string listedUncomparedLine(const storedUncompared& u) { return "listed " + u.name + " not compared: " + u.reason; }

std::string summaryOf(const verifyArgs& args, const compareResult& r) {
  std::string s = formatString(
      "Segment hashes verified. \nInput data file: %s. Input hashes file: %s. \nNumber of "
      "different segments: %lld. ",
      args.input->Name().c_str(), args.segmentHashesInput->Name().c_str(),
      static_cast<long long>(r.diffs));
  if (r.diffs > 0) s += formatString("Different segments written to %s.", args.diffFileName.c_str());
  if (r.errors > 0) s += formatString("\nErrors during verify: %lld.", static_cast<long long>(r.errors));
  if (args.badSectors == badSectorPolicy::zero) {
    s += formatString("\nSegments with unreadable sectors, not verified: %lld (%lld sectors read as zeros).",
                      static_cast<long long>(r.unreadableSegments), static_cast<long long>(sectorsIn(r.unreadable)));
    if (r.unreadableSegments > 0) s += formatString(" Listed in %s.", args.diffFileName.c_str());
  }
  return s;
}

// One line before the summary when the listed ranges leave bytes of the
// image unread: the summary alone would read as if the whole image matched.
std::string uncoveredLine(const verifyResult& r) {
  if (!r.uncovered.any()) return "";
  return "Not covered by the hash file: " + uncoveredNote(r.uncovered, r.complete) + ".\n";
}

std::string reportsNote(const runReports& reports) {
  if (reports.empty()) return "";
  return " (" + reports.failureNote() + ")";
}

// With --explain: what the differing segments and the unreadable sectors
// hit, in the Explained- file under its partial name.
Error explainChanges(verifyArgs& args, int64_t imageSize, const compareResult& r, const verifyResult& result,
                     explainOutcome* outcome) {
  if (!args.explained) return std::nullopt;
  if (args.blockMapInput) {
    std::vector<sectorRange> ranges = result.blocks.changed;
    for (const sectorRange& run : result.blocks.unreadable) ranges.push_back(run);
    return explainAndWrite(*args.explained, *args.input, imageSize, std::move(ranges), "Changed blocks", outcome);
  }
  std::vector<sectorRange> ranges = r.differing;
  for (const sectorRange& run : rangesOfRuns(r.unreadable)) ranges.push_back(run);
  return explainAndWrite(*args.explained, *args.input, imageSize, std::move(ranges), "Changed ranges", outcome);
}

// The facts that only the end knows, then every report completed.
Error endReports(runReports& reports, runFacts& facts, const Error& failure, const verifyResult& result,
                 inputFile& image) {
  if (reports.empty()) return std::nullopt;
  facts.listed = result.computed + result.errors;
  facts.different = result.diffs;
  facts.unreadableSegments = result.unreadableSegments;
  for (const sectorRun& run : result.unreadable) facts.unreadable.push_back({run.first, run.last});
  facts.unusable = result.errors;
  facts.coveredBytes = result.coveredBytes;
  facts.uncovered = result.uncovered;
  facts.complete = result.complete;
  facts.outputs.push_back(outputFactOf("diff file", result.diffsFname, result.written));
  if (!result.changedFile.empty()) {
    facts.outputs.push_back(outputFactOf("changed blocks", result.changedFile, result.changedWritten));
  }
  explainedFacts(facts, result.explained);
  if (!failure) partitionFacts(facts, image);
  facts.changeKinds = result.explained.kinds;
  for (const sectorRange& run : result.blocks.changed) facts.changedBlocks.push_back({run.startLba, run.endLba});
  if (result.whole) wholeFacts(facts, {*result.whole});
  storedFacts(facts, result.stored, result.uncompared);
  endFacts(facts, failure, verifyExitCode(result));
  return reports.end(facts);
}

// A run that ends before it has judged a line of the hash file has
// verified nothing and leaves nothing: its diff file and its reports go.
commandStatus endedBeforeComparing(verifyArgs& args, const std::string& failure) {
  if (args.discardOutputs) args.discardOutputs();
  return reportOnNewLine(failure);
}

}  // namespace

commandStatus verify(verifyArgs& args, bool showProgress, verifyResult* result) {
  // What the first line and the image's size refuse is refused before any
  // file is created.
  hashContainer hc;
  segment first;
  listedHashes listed;
  if (Error err = readListed(args, &listed, &hc, &first)) return reportAsIs(*err);
  int64_t dataSize = 0;
  if (Error err = fileSize(*args.input, &dataSize)) return reportAsIs(*err);
  blockMap map;
  if (Error err = loadBlockMap(args, first, dataSize, &map)) return reportAsIs(*err);
  Error created;
  std::unique_ptr<outputFile> diffs = args.createOutputFile(&created);
  if (created) return reportAsIs(*created);
  progressCallbacks display = getProgress(showProgress, dataSize, 0, args.quiet);
  runReports reports;
  if (Error err = reports.create(args.reports)) return reportAsIs(*err);
  runFacts facts;
  int64_t line = 0;
  judgedFunc judged;
  if (!reports.empty()) {
    facts = verifyStartFacts(args, dataSize);
    facts.algorithms = {hc.name};
    reports.begin(facts);
    judged = [&](const segment& expected, const segment* computed) {
      reports.range(judgedRange(expected, computed, ++line, hc.name, dataSize));
    };
  }

  // A read failure or an interruption is reported once every task has ended.
  firstError errs;
  readTally tally;
  taskGroup tasks;
  // Parallel workers need the expected segments read ahead of the
  // comparer, or the hash file reader would hand out one range at a time.
  size_t ahead = std::max<size_t>(kLineQueue, static_cast<size_t>(2 * rangesAhead(args.jobs, {hc})));
  auto [readRanges, fileSegments] =
      listed.format == peerFormat::none
          ? readHashesFromFile(tasks, errs, *args.segmentHashesInput, dataSize, ahead)
          : readPiecesFromFile(tasks, errs, listed.peer, dataSize, ahead);
  std::vector<chanPtr<wholeDigest>> wholes;
  jobsProbe probe;
  probe.stretchBytes = probeStretchFor(dataSize);
  probe.oneRangePerWorker = readsFewAtOnce(args.jobsMeasuredAt);
  chanPtr<segment> hashed = hashRangesAndWhole(tasks, errs, *args.input, args.jobs, args.whole, {hc}, readRanges,
                                               tally.counting(display.progress), dataSize, kAnySize, &wholes,
                                               args.badSectors, nullptr, &probe, map.blockSize)[0];
  auto seen = std::make_shared<coverage>();
  chanPtr<segment> calculated = countSegments(tasks, hashed, seen);
  compareResult r = verifySegments(*diffs, calculated, fileSegments, errs, judged, args.explained.has_value());
  std::vector<wholeDigest> whole = collectWholeDigests(wholes);
  tasks.wait();
  facts.jobsMeasured = measuredJobs(args, probe);
  if (!errs.failed()) errs.check(diffs->Sync());
  errs.check(diffs->Close());

  *result = verifyResult{.computed = seen->segments(),
                         .diffs = r.diffs,
                         .errors = r.errors,
                         .coveredBytes = seen->bytes(),
                         .uncovered = seen->uncovered(dataSize),
                         .complete = args.complete,
                         .imageSize = dataSize,
                         .algorithm = hc.name,
                         .diffsFname = args.diffFileName,
                         .written = diffs->Name(),
                         .whole = std::nullopt,
                         .badSectors = args.badSectors,
                         .unreadableSegments = r.unreadableSegments,
                         .unreadable = r.unreadable,
                         .explained = {},
                         .stored = {},
                         .uncompared = {},
                         .listedWholes = {},
                         .listedUncompared = {},
                         .read = tally.figures(),
                         .blockMapFile = {},
                         .changedFile = {},
                         .changedWritten = {},
                         .blocks = {},
                         .showSummary = nullptr};
  for (const wholeDigest& d : whole) result->whole = d;
  Error failure = errs.error();
  if (!failure) failure = narrowChanges(args, map, r, result);
  if (!failure) failure = explainChanges(args, dataSize, r, *result, &result->explained);
  if (!failure) {
    std::vector<storedDigest> stored = args.input->StoredDigests();
    result->stored = checkStoredDigests(stored, whole);
    result->uncompared = uncomparedStoredDigests(stored, result->stored, args.whole);
    checkListedWholes(listed, whole, args.whole, result);
  }
  Error reported = endReports(reports, facts, failure, *result, *args.input);
  if (failure && r.judged == 0) return endedBeforeComparing(args, *failure);
  if (failure) return reportOnNewLine(*failure + reportsNote(reports));
  if (reported) return reportOnNewLine(*reported + reportsNote(reports));
  std::string summary = otherImagesLine(args, listed) + uncoveredLine(*result) + summaryOf(args, r);
  if (!result->changedFile.empty()) {
    summary.append("\n").append(changedBlocksSummary(result->blocks, result->changedFile));
  }
  if (!result->explained.fileName.empty()) {
    summary.append("\n").append(result->explained.summary);
    summary.append("\nKinds of change: ").append(result->explained.kinds);
  }
  for (const wholeDigest& d : whole) summary.append("\n").append(wholeDigestLine(d));
  for (const storedCheck& c : result->stored) summary.append("\n").append(storedCheckLine(c));
  for (const storedUncompared& u : result->uncompared) summary.append("\n").append(storedUncomparedLine(u));
  for (const storedCheck& c : result->listedWholes) summary.append("\n").append(listedCheckLine(c));
  for (const storedUncompared& u : result->listedUncompared)
    summary.append("\n").append(listedUncomparedLine(u));
  result->showSummary = [display, summary] { display.finishProgress(summary); };
  return std::nullopt;
}
