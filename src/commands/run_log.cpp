#include "commands/run_log.h"

#include "base/build_info.h"
#include "base/path_names.h"
#include "base/strings.h"
#include "reports/report_text.h"
#include "results/hex.h"
#include "results/unreadable_map.h"
#include "results/run_record.h"

namespace {

const char* const kSizeAtEnd = "known when standard input ends";

const char* kindName(deviceKind kind) {
  switch (kind) {
    case deviceKind::blockDevice: return "block device";
    case deviceKind::physicalDrive: return "physical drive";
    case deviceKind::volume: return "volume";
    case deviceKind::none: break;
  }
  return "";
}

// "block device, logical sector 4096 bytes, model X"; empty for a file.
std::string deviceText(const deviceInfo& device) {
  if (device.kind == deviceKind::none) return std::string();
  std::string text = std::string(kindName(device.kind)) + ", logical sector " +
                     std::to_string(device.logicalSectorSize) + " bytes";
  if (!device.model.empty()) text += ", model " + device.model;
  return text;
}

// Standard input has no path, and its size is known at its end: the
// fields stand where a file's do, its size until then saying so.
Error logImage(caseLog& log, inputFile& input) {
  if (input.Streamed()) {
    log.field("image", input.Name());
    log.field("image size", kSizeAtEnd);
    log.field("image sectors", kSizeAtEnd);
    return std::nullopt;
  }
  int64_t size = 0;
  if (Error err = fileSize(input, &size)) return err;
  log.image(input.Name(), size, deviceText(input.Device()));
  std::string media = input.Describe();
  if (!media.empty()) log.field("media", media);
  // The container's record of the acquisition, as it has it: the log
  // escapes what the evidence wrote.
  for (const headerValue& v : input.HeaderValues()) log.field("container " + v.name, v.value);
  return std::nullopt;
}

// Both digests stand in the record: the container's and the verdict; a
// stored digest that was not compared says so, and why.
void logStored(caseLog& log, const std::vector<storedCheck>& checks, const std::vector<storedUncompared>& uncompared) {
  for (const storedCheck& c : checks) {
    log.field("stored " + c.name, hexEncode(c.stored));
    log.field("stored " + c.name + " check", c.matches() ? "matches" : "differs");
  }
  for (const storedUncompared& u : uncompared) {
    log.field("stored " + u.name, hexEncode(u.stored));
    log.field("stored " + u.name + " check", "not compared: " + u.reason);
  }
}

void logWhole(caseLog& log, const wholeDigest& d) {
  if (!d.reason.empty()) {
    log.field("whole image", "not computed: " + d.reason);
  } else {
    log.field("whole " + d.name, hexEncode(d.hash));
  }
}

// The sectors read as zeros: their count and their runs.
void logUnreadable(caseLog& log, const std::vector<sectorRun>& runs) {
  log.field("unreadable sectors", std::to_string(sectorsIn(runs)));
  log.field("unreadable ranges", runs.empty() ? "none" : sectorRunsText(runs));
}

// Every line of the Explained- file, as the examiner reads it in the log.
void logExplained(caseLog& log, const explainOutcome& explained) {
  if (explained.fileName.empty()) return;
  log.output("explained file", explained.fileName);
  for (size_t i = 0; i < explained.lines.size(); i++) {
    const explanation& e = explained.lines[i];
    std::vector<std::string> words = {std::to_string(e.startLba) + "-" + std::to_string(e.endLba)};
    for (const std::string* s : {&e.partition, &e.fstype, &e.kind, &e.path}) {
      if (!s->empty()) words.push_back(*s);
    }
    if (!e.inode.empty()) words.push_back("inode " + e.inode);
    log.field("explained " + std::to_string(i + 1), joinStrings(words, ", "));
  }
}

// The bytes read by this run (a resumed run's kept segments are not read
// again), the time it took, and their quotient.
void logThroughput(caseLog& log, const readFigures& read) {
  log.field("bytes read", std::to_string(read.bytes));
  log.field("read seconds", read.secondsText());
  log.field("bytes per second", std::to_string(read.bytesPerSecond()));
}

}  // namespace

std::unique_ptr<caseLog> beginLog(const std::string& path, const std::vector<std::string>& words,
                                  platform::openedCheck check) {
  if (path.empty()) return nullptr;
  logStart start;
  start.path = path;
  start.program = kProgramName;
  start.version = kProgramVersion;
  start.revision = kSourceRevision;
  start.words = words;
  start.check = std::move(check);
  return std::make_unique<caseLog>(std::move(start));
}

Error logCalcStart(caseLog& log, calcArgs& args) {
  log.field("command", args.command);
  if (Error err = logImage(log, *args.input)) return err;
  log.field("segment size", std::to_string(args.segmentSize));
  log.field("algorithms", joinStrings(args.hashNames, ", "));
  log.field("jobs", args.jobsWhy);
  if (args.badSectors == badSectorPolicy::zero) log.field("bad sectors", "zero");
  return std::nullopt;
}

void logCalcEnd(caseLog& log, const calcResult& result) {
  if (result.streamedSize >= 0) {
    log.update("image size", std::to_string(result.streamedSize));
    log.update("image sectors", std::to_string((result.streamedSize + kSectorSize - 1) / kSectorSize));
  }
  for (size_t i = 0; i < result.outputs.size(); i++) {
    log.output("output " + std::to_string(i + 1), result.outputs[i], result.written[i]);
  }
  if (!result.unreadableFile.empty()) {
    log.output("unreadable map", result.unreadableFile, result.unreadableWritten);
    logUnreadable(log, result.unreadable);
  }
  if (!result.blockMapFile.empty()) log.output("block map", result.blockMapFile, result.blockMapWritten);
  logExplained(log, result.explained);
  logThroughput(log, result.read);
  for (const wholeDigest& d : result.wholes) logWhole(log, d);
  logStored(log, result.stored, result.uncompared);
  if (!result.image.files.empty()) log.field("image written", joinStrings(result.image.files, ", "));
  if (!result.image.logText.empty()) log.field("image check", result.image.logText);
}

Error logVerifyStart(caseLog& log, verifyArgs& args) {
  log.field("command", "verify");
  if (Error err = logImage(log, *args.input)) return err;
  // The reference checked against, as it lies on disk when the run starts.
  log.output("hash file", args.segmentHashesInput->Name());
  if (args.blockMapInput) log.output("block map", args.blockMapInput->Name());
  log.field("jobs", args.jobsWhy);
  if (args.badSectors == badSectorPolicy::zero) log.field("bad sectors", "zero");
  return std::nullopt;
}

void logVerifyEnd(caseLog& log, const verifyResult& result) {
  log.field("algorithms", result.algorithm);
  log.field("ranges listed", std::to_string(result.computed + result.errors));
  log.field("verified", std::to_string(result.computed - result.diffs - result.unreadableSegments));
  log.field("different", std::to_string(result.diffs));
  log.field("unusable", std::to_string(result.errors));
  if (result.badSectors == badSectorPolicy::zero) {
    log.field("unreadable segments", std::to_string(result.unreadableSegments));
    logUnreadable(log, result.unreadable);
  }
  log.field("covered", percentOf(result.coveredBytes, result.imageSize));
  log.field("covered bytes", std::to_string(result.coveredBytes));
  if (result.uncovered.any()) log.field("not covered", uncoveredNote(result.uncovered, result.complete));
  if (result.diffsFname.empty()) {
    log.field("diff file", "none");
  } else {
    log.output("diff file", result.diffsFname, result.written);
  }
  if (!result.changedFile.empty()) {
    log.output("changed file", result.changedFile, result.changedWritten);
    log.field("changed blocks", changedBlocksSummary(result.blocks, result.changedFile));
  }
  logThroughput(log, result.read);
  if (result.whole) logWhole(log, *result.whole);
  logExplained(log, result.explained);
  if (!result.explained.kinds.empty()) log.field("kinds of change", result.explained.kinds);
  logStored(log, result.stored, result.uncompared);
}

void logFailedRead(caseLog& log, const readFigures& read) { logThroughput(log, read); }
