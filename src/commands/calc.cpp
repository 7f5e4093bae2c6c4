#include "commands/calc.h"

#include "base/channel.h"
#include "base/console.h"
#include "base/first_error.h"
#include "base/interruption.h"
#include "base/strings.h"
#include "base/tasks.h"
#include "commands/calc_blocks.h"
#include "commands/resume_blocks.h"
#include "commands/calc_tasks.h"
#include "run/explain_step.h"
#include "run/read_tally.h"
#include "run/report_facts.h"
#include "commands/report_ranges.h"
#include "commands/resume.h"
#include "run/run_reports.h"
#include "run/whole_image.h"
#include "engine/hash_ranges.h"
#include "engine/hash_registry.h"
#include "progress/progress.h"
#include "results/unreadable_map.h"

namespace {

using outputList = std::vector<std::unique_ptr<outputFile>>;

// The seals of the hash files, when the run writes them: their files and
// what seals each file's lines.
struct sealSet {
  bool on = false;
  runIdentity run;
  outputList files;
  std::vector<std::unique_ptr<lineSeal>> lines;

  lineSeal* of(size_t i) const { return i < lines.size() ? lines[i].get() : nullptr; }
};

// What the seals' heads say of this run: taken before a byte is read.
Error identifyRun(calcArgs& args, int64_t size, sealSet* seals) {
  seals->on = args.createSealFile && args.identifySources;
  if (!seals->on) return std::nullopt;
  std::vector<std::string> facts;
  if (Error err = args.identifySources(*args.input, &facts)) return err;
  seals->run.sourceNames = args.input->SourceFiles();
  for (const std::string& name : args.hashNames) seals->run.heads.push_back({name, args.segmentSize, size, facts});
  return std::nullopt;
}

// A seal started afresh: emptied, its head written.
Error startSeal(outputFile& seal, const sealHead& head, std::unique_ptr<lineSeal>* lines,
                std::string_view unit = kSealLines) {
  if (Error err = seal.Truncate(0)) return err;
  std::string text = sealHeadText(head);
  writeResult w = seal.Write(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  if (w.err) return w.err;
  *lines = std::make_unique<lineSeal>(seal, newSealDigest(), 0, static_cast<int64_t>(text.size()), unit);
  return std::nullopt;
}

Error createSeals(calcArgs& args, sealSet* seals) {
  if (!seals->on) return std::nullopt;
  for (size_t i = 0; i < args.hashNames.size(); i++) {
    Error err;
    seals->files.push_back(args.createSealFile(args.hashNames[i], &err));
    if (err) return err;
    seals->lines.emplace_back();
    if (Error err = startSeal(*seals->files.back(), seals->run.heads[i], &seals->lines.back())) return err;
  }
  return std::nullopt;
}

// Every file is created before any task starts: a refusal then leaves no
// task behind. The map of unreadable sectors, if any, comes last.
Error createOutputs(calcArgs& args, outputList* outputs, sealSet* seals) {
  for (const std::string& name : args.hashNames) {
    Error err;
    outputs->push_back(args.createOutputFile(name, &err));
    if (err) return err;
  }
  if (Error err = createSeals(args, seals)) return err;
  if (args.badSectors != badSectorPolicy::zero) return std::nullopt;
  Error err;
  outputs->push_back(args.createUnreadableFile(&err));
  return err;
}

// acquire: the image's files created, or with --resume taken over as the
// interrupted run left them; the seals record their identity, and a
// resumed run goes on only where they hold what its kept lines cover.
Error openImage(calcArgs& args, sealSet* seals) {
  if (!args.image) return std::nullopt;
  if (Error err = args.resume ? args.image->takeOver() : args.image->open()) return err;
  std::vector<std::string> targets = args.image->identities();
  for (sealHead& head : seals->run.heads) head.targets = targets;
  seals->run.targetNames = args.image->workingNames();
  if (args.resume) seals->run.imageHolds = args.image->holds;
  return std::nullopt;
}

// A resumed image goes on after the bytes the kept lines cover; a run that
// starts from the beginning has every file of its image now, whose
// identities its new seals record. The image's writes do not wait for the
// hash files' writers to find the first segment to fit (a worker reads
// several segments at once): a run refused there may have written bytes
// after those, which no line covers.
Error resumeImage(calcArgs& args, int64_t size, const resumePoint& start, sealSet* seals) {
  if (!args.image) return std::nullopt;
  if (Error err = args.image->resumeFrom(std::min(start.keptSegments * args.segmentSize, size))) return err;
  std::vector<std::string> targets = args.image->identities();
  for (sealHead& head : seals->run.heads) head.targets = targets;
  return std::nullopt;
}

// The seals a resumed run goes on with: those it took over, cut where the
// kept lines end once the first segment fits; or, when it starts from the
// beginning, each started afresh (a missing one created).
Error continueSeals(calcArgs& args, std::vector<partialSource>& sources, resumePoint* start, sealSet* seals) {
  for (size_t i = 0; i < sources.size(); i++) {
    seals->lines.emplace_back();
    if (start->checks[i].check) {
      const sealResume& from = start->seals[i];
      seals->lines.back() = std::make_unique<lineSeal>(*sources[i].seal, from.running, from.lines, from.headBytes);
      start->checks[i].seal = seals->lines.back().get();
      continue;
    }
    if (!seals->files[i]) {
      Error err;
      seals->files[i] = args.createSealFile(args.hashNames[i], &err);
      if (err) return err;
    }
    if (Error err = startSeal(*seals->files[i], seals->run.heads[i], &seals->lines.back())) return err;
  }
  return std::nullopt;
}

// With --resume: every hash file's partial file taken over (a missing one
// created) with its seal, and the point the run goes on from. A file that
// keeps no line is emptied.
Error resumeOutputs(calcArgs& args, const std::vector<hashContainer>& containers, int64_t size, outputList* outputs,
                    sealSet* seals, resumePoint* start) {
  std::vector<partialSource> sources;
  for (const std::string& name : args.hashNames) {
    Error err;
    std::unique_ptr<inputFile> content;
    std::unique_ptr<outputFile> out = args.takeOverOutputFile(name, &content, &err);
    if (!err && !out) out = args.createOutputFile(name, &err);
    if (err) return err;
    sources.push_back(partialSource{std::move(content), out.get(), nullptr, nullptr});
    outputs->push_back(std::move(out));
  }
  for (size_t i = 0; seals->on && i < args.hashNames.size(); i++) {
    Error err;
    seals->files.push_back(args.takeOverSealFile(args.hashNames[i], &sources[i].sealHolds, &err));
    if (err) return err;
    sources[i].seal = seals->files.back().get();
  }
  if (Error err = findResumePoint(sources, containers, seals->run, args.segmentSize, size, start)) return err;
  if (Error err = resumeImage(args, size, *start, seals)) return err;
  for (size_t i = 0; i < outputs->size(); i++) {
    if (start->checks[i].check) continue;
    if (Error err = (*outputs)[i]->Truncate(0)) return err;
  }
  return seals->on ? continueSeals(args, sources, start, seals) : std::nullopt;
}

// The map has a seal where the hash files have theirs.
bool mapSealed(const calcArgs& args, const sealSet& seals) { return seals.on && args.createBlockMapSeal != nullptr; }

// A resumed map goes on from the blocks of the kept segments, once its
// seal (sealKept, nullptr when there is none) proves them; its seal goes
// on with it.
Error resumeBlockMap(calcArgs& args, int64_t size, const resumePoint& start, const sealSet& seals,
                     inputFile& kept, inputFile* sealKept, int64_t keptBlocks, blockMapOutput* map) {
  if (mapSealed(args, seals)) {
    sealHead head = blockMapSealHead(args.segmentSize, size, seals.run.heads.at(0).sources);
    int64_t headBytes = 0;
    Error err = checkSealedBlockMap(kept, sealKept, head, seals.run, keptBlocks, map->file->Name(), &headBytes);
    if (err) return err;
    map->seal = std::make_unique<lineSeal>(*map->sealFile, newSealDigest(), keptBlocks, headBytes, kSealBlocks);
    map->writer->sealWith(map->seal.get());
  }
  map->gate = start.checks.empty() ? nullptr : start.checks[0].gate;
  if (map->gate) map->gate->join();
  return map->writer->resume(kept, keptBlocks);
}

// A map begun afresh, and its seal (a dead run's replaced).
Error beginBlockMap(calcArgs& args, int64_t size, const sealSet& seals, blockMapOutput* map) {
  if (Error cut = map->file->Truncate(0)) return cut;
  if (mapSealed(args, seals)) {
    Error err;
    if (!map->sealFile) map->sealFile = args.createBlockMapSeal(&err);
    if (err) return err;
    sealHead head = blockMapSealHead(args.segmentSize, size, seals.run.heads.at(0).sources);
    if (Error begun = startSeal(*map->sealFile, head, &map->seal, kSealBlocks)) return begun;
    map->writer->sealWith(map->seal.get());
  }
  return map->writer->begin();
}

// The block map of --blocks: created afresh, or with --resume the partial
// map the interrupted run left, cut where the resumed run goes on. A
// resumed run only takes over the map's seal: a refusal leaves no new one.
Error prepareBlockMap(calcArgs& args, int64_t size, const resumePoint& start, const sealSet& seals,
                      blockMapOutput* map) {
  if (args.blockSize == 0) return std::nullopt;
  Error err;
  std::unique_ptr<inputFile> kept;
  std::unique_ptr<inputFile> sealKept;
  if (args.resume) map->file = args.takeOverBlockMap(&kept, &err);
  if (!err && !map->file) map->file = args.createBlockMap(&err);
  if (!err && args.resume && mapSealed(args, seals)) map->sealFile = args.takeOverBlockMapSeal(&sealKept, &err);
  if (err) return err;
  map->writer = std::make_unique<blockMapWriter>(*map->file, size, args.blockSize);
  int64_t keptBlocks = start.from / args.blockSize;
  if (keptBlocks > 0 && !kept) return "cannot resume with --blocks: the interrupted run left no partial block map";
  if (keptBlocks > 0) return resumeBlockMap(args, size, start, seals, *kept, sealKept.get(), keptBlocks, map);
  return beginBlockMap(args, size, seals, map);
}

// The hash files of a fresh run or, with --resume, those an interrupted run
// left; the console and the case log say where a resumed run goes on.
Error prepareOutputs(calcArgs& args, const std::vector<hashContainer>& containers, int64_t size,
                     bool showProgress, caseLog* log, outputList* outputs, sealSet* seals, resumePoint* start) {
  if (Error err = identifyRun(args, size, seals)) return err;
  if (Error err = openImage(args, seals)) return err;
  if (!args.resume) {
    start->checks.resize(args.hashNames.size());
    return createOutputs(args, outputs, seals);
  }
  if (Error err = resumeOutputs(args, containers, size, outputs, seals, start)) return err;
  if (showProgress) platform::writeStdout(start->console + "\n");
  if (log) log->field("resumed", start->log);
  return std::nullopt;
}

// One writer per digest, fed by the hashing of --jobs (with --whole the
// one sequential read also feeds a whole-image digest per algorithm); the
// reading holds the input to the size it had at the start. With zero, the
// sectors read as zeros are gathered from the first digest's segments. A
// resumed run reads from its resume point on.
// With --blocks, the first digest's segments also carry the block digests
// for the map, from the same read.
void runPipelines(firstError& errs, calcArgs& args, int64_t size, std::vector<hashContainer>& containers,
                  const progressFunc& progress, const byteSink* copy, outputList& outputs, const sealSet& seals,
                  const resumePoint& start, const blockMapOutput& map, calcResult* result, jobsProbe* probe) {
  taskGroup tasks;
  chanPtr<readRange> readRanges = args.sourceEnded
                                      ? produceStreamRanges(tasks, errs, args.segmentSize, args.sourceEnded)
                                      : produceReadRanges(tasks, errs, args.segmentSize, size, start.from);
  std::vector<chanPtr<wholeDigest>> wholes;
  std::vector<chanPtr<segment>> calculated =
      hashRangesAndWhole(tasks, errs, *args.input, args.jobs, args.whole, containers, readRanges,
                         progress, size, size, &wholes, args.badSectors, copy, probe, args.blockSize);
  if (args.badSectors == badSectorPolicy::zero) {
    calculated[0] = gatherUnreadable(tasks, calculated[0], result->unreadable);
  }
  if (map.on()) calculated[0] = writeBlockDigests(tasks, errs, *map.writer, calculated[0], map.gate);
  for (size_t i = 0; i < calculated.size(); i++) {
    writeFile(tasks, errs, *outputs[i], calculated[i], start.checks[i], seals.of(i));
  }
  result->wholes = collectWholeDigests(wholes);
  tasks.wait();
  if (args.badSectors == badSectorPolicy::zero && !errs.failed()) {
    errs.check(writeUnreadableMap(*outputs.back(), result->unreadable));
  }
  if (map.on() && !errs.failed()) errs.check(map.writer->finish(unreadableBlocks(result->unreadable, args.blockSize)));
}

void syncAndClose(firstError& errs, outputFile& output) {
  if (!errs.failed()) errs.check(output.Sync());
  errs.check(output.Close());
}

// Every line on the device before any file gets its finished name, and
// every seal and the block map with them.
void syncAndClose(firstError& errs, outputList& outputs, outputList& seals, const blockMapOutput& map) {
  for (outputList* files : {&outputs, &seals}) {
    for (const std::unique_ptr<outputFile>& output : *files) {
      if (output) syncAndClose(errs, *output);
    }
  }
  if (map.file) syncAndClose(errs, *map.file);
  if (map.sealFile) syncAndClose(errs, *map.sealFile);
}

std::string keptNote(const outputList& outputs, const runReports& reports) {
  std::vector<std::string> names;
  for (const std::unique_ptr<outputFile>& output : outputs) names.push_back(output->Name());
  std::string note = " (incomplete hash files kept: " + joinStrings(names, ", ");
  if (!reports.empty()) note += "; " + reports.failureNote();
  return note + ")";
}

// An interrupted run can be continued from its partial files, except where
// --resume is refused (--whole, --bad-sectors=zero, an EWF acquisition,
// which digests the whole source, standard input, which cannot be read
// again): the report says how.
commandError failed(const calcArgs& args, const std::string& err, const std::string& kept) {
  commandError e = reportOnNewLine(err + kept);
  bool resumable = !args.whole && args.badSectors != badSectorPolicy::zero && !args.input->Streamed();
  if (err == kInterrupted && resumable) e.note = kResumeNote;
  return e;
}

// The reports list the segments as the hash files hold them, read back:
// every whole line written, also when the run failed.
Error endReports(runReports& reports, runFacts& facts, const Error& failure, calcArgs& args,
                 const outputList& outputs, const blockMapOutput& map, const calcResult& result) {
  if (reports.empty()) return std::nullopt;
  std::vector<std::string> written;
  for (size_t i = 0; i < args.hashNames.size(); i++) written.push_back(outputs[i]->Name());
  Error err = reportHashedRanges(reports, written, args.hashNames, facts.image.size);
  for (size_t i = 0; i < written.size(); i++) {
    std::string role = "output " + std::to_string(i + 1);
    facts.outputs.push_back(outputFactOf(role, args.finishedFileName(args.hashNames[i]), written[i]));
  }
  if (outputs.size() > written.size()) {
    facts.outputs.push_back(outputFactOf("unreadable map", args.unreadableFileName, outputs.back()->Name()));
  }
  if (map.file) facts.outputs.push_back(outputFactOf("block map", args.blockMapName, map.file->Name()));
  explainedFacts(facts, result.explained);
  if (!failure && !args.sourceEnded) partitionFacts(facts, *args.input);
  for (const sectorRun& run : result.unreadable) facts.unreadable.push_back({run.first, run.last});
  wholeFacts(facts, result.wholes);
  storedFacts(facts, result.stored, result.uncompared);
  facts.imageFiles = result.image.files;
  facts.imageCheck = result.image.logText;
  endFacts(facts, failure ? failure : err, calcExitCode(result));
  Error ended = reports.end(facts);
  return err ? err : ended;
}

// With --explain: what the unreadable sectors hit, in the Explained- file
// under its partial name.
Error explainUnreadable(calcArgs& args, int64_t size, calcResult* result) {
  if (!args.explained) return std::nullopt;
  return explainAndWrite(*args.explained, *args.input, size, rangesOfRuns(result->unreadable), "Unreadable ranges",
                         &result->explained);
}

// The container's digests against the whole-image ones, once these are
// known; a failed run compares none.
void checkStored(calcArgs& args, calcResult* result) {
  std::vector<storedDigest> stored = args.input->StoredDigests();
  result->stored = checkStoredDigests(stored, result->wholes);
  result->uncompared = uncomparedStoredDigests(stored, result->stored, args.whole);
}

// acquire: the image completed and read back, once the hash files are on
// the device.
Error finishImage(calcArgs& args, const outputList& outputs, calcResult* result) {
  if (!args.image) return std::nullopt;
  imageEnd end{args.hashNames, {}, result->unreadable, result->wholes, args.jobs, result->read.bytes};
  for (size_t i = 0; i < args.hashNames.size(); i++) end.hashFiles.push_back(outputs[i]->Name());
  return args.image->finish(end, &result->image);
}

std::string summaryOf(const calcArgs& args, const calcResult& result) {
  std::string summary = formatString("Segment hashes calculated. \nInput file: %s. Output file(s): %s",
                                     args.input->Name().c_str(), joinStrings(result.outputs, ", ").c_str());
  if (args.badSectors == badSectorPolicy::zero) {
    summary.append("\n").append(unreadableSummary(result.unreadable, args.unreadableFileName));
  }
  if (!result.blockMapFile.empty()) summary.append("\nBlock map: ").append(result.blockMapFile);
  if (!result.explained.fileName.empty()) summary.append("\n").append(result.explained.summary);
  for (const wholeDigest& d : result.wholes) summary.append("\n").append(wholeDigestLine(d));
  for (const storedCheck& c : result.stored) summary.append("\n").append(storedCheckLine(c));
  for (const storedUncompared& u : result.uncompared) summary.append("\n").append(storedUncomparedLine(u));
  if (!result.image.summary.empty()) summary.append("\n").append(result.image.summary);
  return summary;
}

// Each write that succeeds adds its bytes to written.
byteSink countedWrites(const byteSink& write, const std::function<void(int64_t)>& written) {
  return [write, written](int64_t offset, std::span<const uint8_t> bytes) -> Error {
    Error err = write(offset, bytes);
    if (!err && written) written(static_cast<int64_t>(bytes.size()));
    return err;
  };
}

}  // namespace

commandStatus calc(calcArgs& args, bool showProgress, calcResult* result, caseLog* log) {
  std::vector<hashContainer> containers;
  if (Error err = getHashContainersByNames(args.hashNames, &containers)) return reportAsIs(*err);
  // Standard input's size is known at its end: it is read as kAnySize.
  int64_t size = kAnySize;
  if (Error err = args.sourceEnded ? std::nullopt : fileSize(*args.input, &size)) return reportAsIs(*err);
  outputList outputs;
  sealSet seals;
  resumePoint start;
  blockMapOutput map;
  if (Error err = prepareOutputs(args, containers, size, showProgress, log, &outputs, &seals, &start)) {
    return reportOnNewLine(*err);
  }
  if (Error err = prepareBlockMap(args, size, start, seals, &map)) return reportOnNewLine(*err);
  // The kept segments count as done: the time left is that of the rest.
  progressCallbacks display = args.image ? getAcquireProgress(showProgress, size, start.from, args.quiet)
                                         : getProgress(showProgress, size, start.from, args.quiet);
  runReports reports;
  if (Error err = reports.create(args.reports)) return reportOnNewLine(*err);
  runFacts facts = calcStartFacts(args, size);
  // The reports of standard input begin once its size is known.
  if (!args.sourceEnded) reports.begin(facts);
  // acquire: the image's writes, counted for the progress line.
  std::optional<byteSink> copy;
  if (args.image) copy = countedWrites(args.image->write, display.written);

  // The tasks have all ended before the first error is reported: every
  // segment finished before it has been written.
  firstError errs;
  readTally tally;
  jobsProbe probe;
  probe.stretchBytes = probeStretchFor(size);
  probe.oneRangePerWorker = readsFewAtOnce(args.jobsMeasuredAt);
  runPipelines(errs, args, size, containers, tally.counting(display.progress), copy ? &*copy : nullptr, outputs,
               seals, start, map, result, &probe);
  result->read = tally.figures();
  if (args.sourceEnded) {
    size = result->read.bytes;
    result->streamedSize = size;
    facts.image.size = size;
    reports.begin(facts);
  }
  facts.jobsMeasured = measuredJobs(args, probe);
  syncAndClose(errs, outputs, seals.files, map);
  if (!errs.failed()) errs.check(explainUnreadable(args, size, result));
  if (!errs.failed()) errs.check(finishImage(args, outputs, result));
  if (!errs.failed()) checkStored(args, result);
  Error reported = endReports(reports, facts, errs.error(), args, outputs, map, *result);
  if (Error err = errs.error()) return failed(args, *err, keptNote(outputs, reports));
  if (reported) return reportOnNewLine(*reported + keptNote(outputs, reports));
  for (size_t i = 0; i < args.hashNames.size(); i++) {
    result->written.push_back(outputs[i]->Name());
    result->outputs.push_back(args.finishedFileName(args.hashNames[i]));
  }
  if (args.badSectors == badSectorPolicy::zero) {
    result->unreadableFile = args.unreadableFileName;
    result->unreadableWritten = outputs.back()->Name();
  }
  if (map.file) {
    result->blockMapFile = args.blockMapName;
    result->blockMapWritten = map.file->Name();
  }
  result->showSummary = [display, summary = summaryOf(args, *result)] { display.finishProgress(summary); };
  return std::nullopt;
}
