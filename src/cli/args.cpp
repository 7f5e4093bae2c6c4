// parseArgs: parse quarnel's command line, run the checks of the selected
// command in their fixed order, fix the output names and build its record.
// Nothing is created or changed on disk before every check has passed.
#include "cli/args.h"

#include <algorithm>
#include <map>

#include "base/build_info.h"
#include "base/fatal.h"
#include "base/path_names.h"
#include "base/file_system.h"
#include "base/console.h"
#include "base/process.h"
#include "base/page_cache.h"
#include "base/storage.h"
#include "base/cores.h"
#include "base/strings.h"
#include "base/target_on_source.h"
#include "cli/checks.h"
#include "cli/container_ext.h"
#include "cli/definition.h"
#include "cli/output_names.h"
#include "cli/paths.h"
#include "commands/acquire.h"
#include "commands/resume.h"
#include "imaging/image_names.h"
#include "imaging/output_set_files.h"
#include "engine/hash_ranges.h"
#include "engine/jobs_probe.h"
#include "explain/explanation.h"
#include "media/media.h"
#include "reports/report_format.h"

namespace {

const char* const kCalcDirError = "cannot calculate segment hashes over directories.";
const char* const kCalcEmptyError = "cannot calculate segment hashes over empty files.";
const char* const kVerifyDirError = "cannot verify segment hashes against directories.";
const char* const kVerifyEmptyError = "cannot verify segment hashes against empty files.";

// With --media the disk inside the input is read and no container prompt
// is shown; a container that cannot be read as a disk is refused rather
// than hashed as raw bytes.
void openDiskInside(std::unique_ptr<inputFile>& input) {
  Error err;
  std::unique_ptr<inputFile> disk = openMedia(std::move(input), &err);
  checkErr(err);
  if (disk->Describe().empty() && hasForensicContainerFileExtensions(*disk)) {
    fatalf("cannot read %s as a disk: it is not an EWF image or a split raw image", disk->Name().c_str());
  }
  input = std::move(disk);
}

// The container prompt, or the disk inside with --media. A calc that is
// told no ends with 0, having been asked not to run.
void chooseCalcContents(std::unique_ptr<inputFile>& input, bool media, bool yes) {
  if (media) return openDiskInside(input);
  if (!rawBytesConfirmed(*input, yes)) platform::exitNow(0);
}

// A verify that is told no has verified nothing: 0 would claim that every
// listed segment matched.
void chooseVerifyContents(std::unique_ptr<inputFile>& input, bool media, bool yes) {
  if (media) return openDiskInside(input);
  if (rawBytesConfirmed(*input, yes)) return;
  fatalf("nothing was verified: %s was not read as raw bytes; --media reads the disk inside it.",
         baseName(input->Name()).c_str());
}

std::string calcOutputPrefix(commandLine& line) {
  if (line.calcOutputPrefix.empty()) return defaultCalcStem(*line.calcInput);
  checkDirPathExistence(line.calcOutputPrefix);
  return line.calcOutputPrefix;
}

// Reports are in a format known by their extension; their names are
// checked with the other outputs of the set.
void checkReportFormats(const std::vector<std::string>& reports) {
  for (const std::string& report : reports) {
    if (!reportFormatOf(report)) {
      fatalf("unknown report format for %s: use %s", report.c_str(), knownReportExtensions().c_str());
    }
  }
}

fileId idOf(inputFile& f) {
  statResult st = f.Stat();
  checkErr(st.err);
  return st.status.id;
}

// With --bad-sectors=zero the map of unreadable sectors is one more output
// of the set; its name is empty otherwise.
std::string unreadableMapName(commandLine& line) {
  if (line.calcBadSectors->policy() != badSectorPolicy::zero) return std::string();
  return unreadableFileName(line.calcOutputPrefix, *line.calcInput);
}

// The writer of one output of the set.
outputCreator creatorOf(std::shared_ptr<outputSet> outputs, size_t output) {
  return [outputs, output](Error* err) { return outputs->create(output, err); };
}

// The writer of one output of the set that an interrupted run may have
// begun: its partial file taken over, with what it holds.
partialTaker takerOf(std::shared_ptr<outputSet> outputs, size_t output) {
  return [outputs, output](std::unique_ptr<inputFile>* content, Error* err) {
    return outputs->takeOver(output, content, err);
  };
}

// A number is taken as given; auto asks the storage of every file the
// image is read from, and whether the page cache holds that file whole. The pairing with --whole is judged on the value
// typed: --jobs 0 stays refused on a machine of several cores, and auto
// gives way.
jobsChoice jobsFor(const jobsValue& jobs, bool whole, inputFile& input) {
  std::vector<std::string> files = input.SourceFiles();
  auto ask = [](const std::string& path) {
    return cachedStorage(platform::storageOf(path), [&path] { return platform::wholeInPageCache(path); });
  };
  jobsChoice choice = chooseJobs(jobs.jobs(), whole, [files, ask] { return storageOfFiles(files, ask); }, coreCount());
  checkErr(wholeDigestRefusal(whole, jobs.jobs() == kAutoJobs ? choice.jobs : jobs.jobs()));
  return choice;
}

// --resume continues hash files only: a whole digest needs every byte read
// again, and the sectors an earlier run read as zeros are in no file yet.
void checkResume(commandLine& line) {
  if (!line.calcResume) return;
  if (line.calcWhole) fatal("cannot resume with --whole: a whole image digest needs the whole image read.");
  if (line.calcBadSectors->policy() == badSectorPolicy::zero) {
    fatal("cannot resume with --bad-sectors=zero: the sectors an interrupted run read as zeros are not recorded.");
  }
}

// A build without the file system library refuses --explain before
// anything is read.
void checkExplainAvailable() {
  if (!explainAvailable()) fatal("--explain is not available in this build.");
}

// The Explained- file beside basis (the diff file, or calc's map): one more
// output of the set, created only when there are ranges to explain.
explainedOutput explainedOutputOf(const std::string& basis, std::shared_ptr<outputSet> outputs) {
  std::string name = explainedFileName(basis);
  return {.create = creatorOf(outputs, outputs->add("explained file", name)), .name = name};
}

std::vector<reportOutput> addReports(const std::vector<std::string>& names, std::shared_ptr<outputSet> outputs) {
  std::vector<reportOutput> reports;
  for (const std::string& name : names) reports.push_back({name, creatorOf(outputs, outputs->add("report file", name))});
  return reports;
}

// A block holds few files at 64K; the map's blocks tile every segment.
void checkBlockSize(int64_t blockSize, int64_t segmentSize) {
  if (blockSize == 0) return;
  if (blockSize < 4096 || (blockSize & (blockSize - 1)) != 0) fatal("block size is not a power of two of 4K or more.");
  if (blockSize > segmentSize || segmentSize % blockSize != 0) {
    fatal("block size does not divide the segment size.");
  }
}

// acquire adds the image's names to the set, with the source's size known,
// before the set is checked.
using imagePlanner = std::function<void(int64_t sourceSize)>;

std::unique_ptr<calcArgs> finishCalc(commandLine& line, std::shared_ptr<outputSet> outputs,
                                     const imagePlanner& planImage = nullptr) {
  checkHashNames(line.calcHashNames);
  checkSegmentSize(line.calcSegmentSize->bytes());
  checkBlockSize(line.calcBlocks->bytes(), line.calcSegmentSize->bytes());
  std::string prefix = calcOutputPrefix(line);
  // Standard input is judged by its first byte, once every check has
  // passed: nothing is read from it before.
  bool streamed = line.calcInput->Streamed();
  if (!streamed) fileIsNonEmptyFile(*line.calcInput, "<inputfile>", kCalcDirError, kCalcEmptyError);
  outputs->addInput("input", line.calcInput->Name(), idOf(*line.calcInput));
  if (!streamed) {
    chooseCalcContents(line.calcInput, line.calcMedia, line.calcYes);
    fileIsNonEmptyFile(*line.calcInput, "<inputfile>", kCalcDirError, kCalcEmptyError);
  }
  std::vector<std::string> hashNames = distinct(line.calcHashNames);
  checkResume(line);
  std::map<std::string, outputCreator> creators, sealCreators;
  std::map<std::string, partialTaker> takers, sealTakers;
  for (const std::string& name : hashNames) {
    size_t output = outputs->add("output file", outputFileName(prefix, name));
    creators[name] = creatorOf(outputs, output);
    takers[name] = takerOf(outputs, output);
  }
  for (const std::string& name : hashNames) {
    size_t seal = outputs->addRecord("seal file", sealName(partialName(outputFileName(prefix, name))));
    sealCreators[name] = creatorOf(outputs, seal);
    sealTakers[name] = takerOf(outputs, seal);
  }
  std::string mapName = unreadableMapName(line);
  outputCreator createMap;
  if (!mapName.empty()) createMap = creatorOf(outputs, outputs->add("output file", mapName));
  std::string blockMapName;
  size_t blockMap = 0;
  size_t blockMapSeal = 0;
  if (line.calcBlocks->bytes() > 0) {
    blockMapName = blockMapFileName(line.calcOutputPrefix, *line.calcInput);
    blockMap = outputs->add("output file", blockMapName);
    blockMapSeal = outputs->addRecord("seal file", sealName(partialName(blockMapName)));
  }
  std::optional<explainedOutput> explained;
  if (line.calcExplain) {
    checkExplainAvailable();
    if (mapName.empty()) fatal("--explain for calc needs --bad-sectors=zero.");
    explained = explainedOutputOf(mapName, outputs);
  }
  if (planImage) {
    int64_t size = kImageSizeUnknown;
    if (!streamed) checkErr(fileSize(*line.calcInput, &size));
    planImage(size);
  }
  checkReportFormats(line.calcReports);
  std::vector<reportOutput> reports = addReports(line.calcReports, outputs);
  outputs->addLog(line.calcLogPath);
  checkErr(outputs->check());
  jobsChoice jobs = streamed ? jobsChoice{} : jobsFor(*line.calcJobs, line.calcWhole, *line.calcInput);
  auto args = std::make_unique<calcArgs>();
  args->whole = line.calcWhole;
  args->quiet = line.calcQuiet;
  args->logPath = line.calcLogPath;
  args->reports = std::move(reports);
  args->segmentSize = line.calcSegmentSize->bytes();
  args->input = std::move(line.calcInput);
  args->hashNames = std::move(hashNames);
  args->jobs = jobs.jobs;
  args->jobsWhy = jobs.logText();
  args->jobsAuto = jobs.automatic;
  args->jobsMeasuredAt = jobs.measuredAt;
  args->jobsStorageWhy = jobs.storageWhy;
  args->badSectors = line.calcBadSectors->policy();
  args->unreadableFileName = mapName;
  args->createUnreadableFile = createMap;
  args->explained = std::move(explained);
  args->blockSize = line.calcBlocks->bytes();
  args->blockMapName = blockMapName;
  if (!blockMapName.empty()) {
    args->createBlockMap = creatorOf(outputs, blockMap);
    args->takeOverBlockMap = takerOf(outputs, blockMap);
    args->createBlockMapSeal = creatorOf(outputs, blockMapSeal);
    args->takeOverBlockMapSeal = takerOf(outputs, blockMapSeal);
  }
  args->createOutputFile = [creators](const std::string& hashName, Error* err) {
    return creators.at(hashName)(err);
  };
  args->resume = line.calcResume;
  args->takeOverOutputFile = [takers](const std::string& hashName, std::unique_ptr<inputFile>* content, Error* err) {
    return takers.at(hashName)(content, err);
  };
  args->createSealFile = [sealCreators](const std::string& hashName, Error* err) {
    return sealCreators.at(hashName)(err);
  };
  args->takeOverSealFile = [sealTakers](const std::string& hashName, std::unique_ptr<inputFile>* content,
                                        Error* err) { return sealTakers.at(hashName)(content, err); };
  // Standard input is read once: no seal, as no run resumes it.
  if (!streamed) args->identifySources = sourceIdentities;
  args->finishedFileName = [prefix](const std::string& hashName) { return outputFileName(prefix, hashName); };
  return args;
}

// What acquire's own options ask of the image, checked before anything
// is read.
acquireTarget acquireTargetOf(commandLine& line) {
  acquireTarget target;
  target.name = line.acquireTarget;
  if (target.name.empty() || target.name == "-") fatal("<target> must name the image file to write.");
  std::optional<imageCompression> compression;
  if (!line.acquireCompress.empty()) {
    imageCompression c = imageCompression::none;
    checkErr(parseCompression(line.acquireCompress, &c));
    compression = c;
  }
  checkErr(chooseTarget(target.name, line.acquireSplit->bytes(), compression, &target.chosen));
  if (line.acquireVerifyImage != "yes" && line.acquireVerifyImage != "no") {
    fatalf("invalid value %s for --verify-image: use yes or no", line.acquireVerifyImage.c_str());
  }
  target.verify = line.acquireVerifyImage == "yes";
  target.params.header = {line.acquireCase, line.acquireEvidence, line.acquireExaminer, line.acquireDescription,
                          line.acquireNotes, std::string(kProgramName) + " " + kProgramVersion};
  return target;
}

// An EWF image is written in order, from one sequential read that also
// digests the whole source for it to store: --jobs gives the threads that
// compress its chunks (auto and 0: one per usable core, compressing being
// work for the processor alone), the read staying one. Raw and split
// images are written at their offsets, by as many jobs as calc would take,
// and only they can be resumed.
int ewfCompressors(commandLine& line) {
  int typed = line.calcJobs->jobs();
  checkErr(line.calcJobs->Set("1"));
  bool perCore = typed == kAutoJobs || typed == 0;
  return std::min(perCore ? platform::usableCores() : typed, kMostCompressors);
}

void checkAcquireJobs(commandLine& line, const imageTarget& chosen) {
  if (line.calcResume && chosen.format == imageFormat::ewf) {
    fatal("cannot resume an EWF acquisition: the image stores digests of the whole source, which a resumed run "
          "does not read; run it again without --resume.");
  }
}

// Standard input is read once, in order, as its bytes come: no parallel
// readers, no run that goes on where another stopped, no container, no
// sector read again; and a terminal gives keys typed, not a disk. Refused
// before anything is read.
void checkStreamSource(commandLine& line) {
  if (!line.acquireStream) return;
  if (platform::standardInputIsTerminal()) {
    fatal("standard input is a terminal, not a disk: send the source's bytes to it through a pipe, as in "
          "ssh HOST dd if=/dev/sdb | quarnel acquire - TARGET HASHTYPE.");
  }
  int typed = line.calcJobs->jobs();
  if (typed != kAutoJobs && typed != 1) {
    fatal("standard input is read once, in order, as its bytes come: use --jobs 1 or auto when the source is -.");
  }
  if (line.calcResume) {
    fatal("cannot resume an acquisition of standard input: the bytes an interrupted run read from it cannot be "
          "read again; run it again without --resume.");
  }
  if (line.calcMedia) {
    fatal("--media does not apply to standard input: its bytes are read as they come, not as a container's files.");
  }
  if (line.calcBadSectors->policy() == badSectorPolicy::zero) {
    fatal("--bad-sectors=zero does not apply to standard input: no sector of it can be read again; a read error "
          "ends the run.");
  }
}

// After every check: standard input that ends before its first byte holds
// no image.
void checkStreamNotEmpty(streamedInput* stream) {
  if (!stream) return;
  bool empty = false;
  checkErr(stream->awaitFirstByte(&empty));
  if (empty) fatal("cannot acquire an empty standard input: it ended before its first byte.");
}

// The folder a target is written in.
std::string folderOf(const std::string& target) {
  size_t at = target.find_last_of(platform::backslashSeparates() ? "/\\" : "/");
  if (at == std::string::npos) return ".";
  return at == 0 ? target.substr(0, 1) : target.substr(0, at);
}

// A target on a file system that lies on the source device (the device
// itself, one of its partitions, a device built on them) writes to the
// evidence.
void checkTargetOffSource(const std::string& target, inputFile& source) {
  if (source.Device().kind == deviceKind::none) return;
  std::vector<std::string> through = platform::writesToDevice(folderOf(target), source.Name());
  if (through.empty()) return;
  fatal(targetOnSourceRefusal(target, through, source.Name()));
}

// A raw or split image takes the source's size, an uncompressed EWF image
// that and a checksum and two table entries per chunk of 32 KiB, and its
// sections: a file system that reports less free space cannot hold it. A
// compressed image may take far less: it is not judged.
// A resumed acquisition's partial files already take their room.
int64_t takenAlready(const std::vector<std::string>& names, bool resume) {
  int64_t taken = 0;
  for (const std::string& name : names) {
    statResult st = resume ? platform::statPath(partialName(name)) : statResult{};
    if (resume && !st.err && !st.status.isDir) taken += st.status.size;
  }
  return taken;
}

void checkRoom(const std::string& target, const imageTarget& chosen, int64_t size, int64_t taken) {
  if (chosen.format == imageFormat::ewf && chosen.compression != imageCompression::none) return;
  int64_t free = platform::freeBytes(folderOf(target));
  if (free < 0) return;
  constexpr int64_t kChunk = 32768, kPerChunk = 12, kSections = 65536;
  int64_t needed = size - std::min(taken, size);
  if (chosen.format == imageFormat::ewf) needed += kPerChunk * (size / kChunk + 1) + kSections;
  if (needed <= free) return;
  fatalf("target %s does not fit: the image takes %lld bytes and its file system has %lld bytes free.",
         target.c_str(), static_cast<long long>(needed), static_cast<long long>(free));
}

std::unique_ptr<calcArgs> finishAcquire(commandLine& line, std::shared_ptr<outputSet> outputs) {
  acquireTarget target = acquireTargetOf(line);
  checkStreamSource(line);
  checkAcquireJobs(line, target.chosen);
  // The hash files of standard input are named after the image, as calc
  // --media TARGET names them.
  if (line.acquireStream && line.calcOutputPrefix.empty()) line.calcOutputPrefix = "Hashes-" + baseName(target.name);
  checkTargetOffSource(target.name, *line.calcInput);
  bool ewf = target.chosen.format == imageFormat::ewf;
  line.calcWhole = ewf;
  if (ewf) target.params.compressors = ewfCompressors(line);
  auto files = std::make_shared<outputSetFiles>(*outputs);
  auto planImage = [&](int64_t size) {
    target.params.mediaSize = size;
    target.params.physical = line.calcInput->Device().kind != deviceKind::none;
    std::vector<std::string> names;
    checkErr(imageNames(target.name, target.chosen, size, headerBytes(target.params.header), &names));
    files->plan(names);
    if (size == kImageSizeUnknown) return files->growing();
    checkRoom(target.name, target.chosen, size, takenAlready(names, line.calcResume));
  };
  std::unique_ptr<calcArgs> args = finishCalc(line, outputs, planImage);
  target.files = files;
  args->command = "acquire";
  if (ewf) {
    args->jobsWhy = "1 (an EWF image is written in order, from one read that digests the whole source";
    int compressors = target.params.compressors;
    if (compressors > 1) args->jobsWhy += formatString("; %d threads compress its chunks", compressors);
    args->jobsWhy += ")";
    // The image is read back by as many workers as compress it.
    if (compressors > 1) target.readBackJobs = compressors;
  }
  // The measured choice reads its first stretches two ways; an image being
  // written takes one reader where the storage's own answer says little.
  if (args->jobs == kMeasuredJobs) {
    args->jobs = 1;
    args->jobsWhy = "1 (auto: " + args->jobsStorageWhy + "; an acquisition is read by one reader where that says little)";
    args->jobsMeasuredAt.clear();
  }
  // Workers write a raw or split image from several threads at once.
  target.params.writeBehind = !ewf && args->jobs != 1;
  args->image = acquireStep(std::move(target));
  if (streamedInput* stream = line.acquireStream) {
    args->jobs = 1;
    args->jobsAuto = true;
    args->jobsWhy = "1 (standard input is read once, in order, as its bytes come)";
    args->sourceEnded = [stream] { return stream->ended(); };
  }
  checkStreamNotEmpty(line.acquireStream);
  return args;
}

// A name given by the user is checked as it will be created, ".csv" rule
// applied: checking "result" says nothing about creating "result.csv".
std::string diffFileName(commandLine& line) {
  std::string typed = line.verifyDiffOutputFname;
  return outputFileName(typed.empty() ? defaultDiffStem(*line.verifyHashesFile) : typed);
}

// The block map named by --blocks, or else the one calc names beside the
// hash file when it exists; nullptr when there is none.
std::unique_ptr<inputFile> openBlockMap(commandLine& line) {
  std::string name = line.verifyBlocks;
  if (name.empty()) {
    name = blockMapBesideHashFile(line.verifyHashesFile->Name());
    if (name.empty() || platform::statPath(name).err) return nullptr;
  }
  Error err;
  std::unique_ptr<inputFile> map = platform::openInput(name, &err);
  checkErr(err);
  return map;
}

std::unique_ptr<verifyArgs> finishVerify(commandLine& line, std::shared_ptr<outputSet> outputs) {
  if (line.verifyExplain) checkExplainAvailable();
  std::string diffName = diffFileName(line);
  outputs->addInput("input", line.verifyInput->Name(), idOf(*line.verifyInput));
  outputs->addInput("hash", line.verifyHashesFile->Name(), idOf(*line.verifyHashesFile));
  auto args = std::make_unique<verifyArgs>();
  args->createOutputFile = creatorOf(outputs, outputs->add("diff file", diffName));
  args->discardOutputs = [outputs] { outputs->discard(); };
  if (line.verifyExplain) args->explained = explainedOutputOf(diffName, outputs);
  args->blockMapInput = openBlockMap(line);
  if (args->blockMapInput) {
    outputs->addInput("block map", args->blockMapInput->Name(), idOf(*args->blockMapInput));
    args->changedFileName = changedFileName(diffName);
    args->createChangedFile = creatorOf(outputs, outputs->add("changed file", args->changedFileName));
  }
  checkReportFormats(line.verifyReports);
  std::vector<reportOutput> reports = addReports(line.verifyReports, outputs);
  checkErr(outputs->checkOutputs());
  fileIsNonEmptyFile(*line.verifyInput, "<inputfile>", kVerifyDirError, kVerifyEmptyError);
  chooseVerifyContents(line.verifyInput, line.verifyMedia, line.verifyYes);
  fileIsNonEmptyFile(*line.verifyInput, "<inputfile>", kVerifyDirError, kVerifyEmptyError);
  fileIsNonEmptyFile(*line.verifyHashesFile, "<hashfile>", kVerifyDirError, kVerifyEmptyError);
  fileHasRightStructure(*line.verifyHashesFile, "file with segment hashes is invalid");
  if (!line.verifyAlgorithm.empty()) {
    std::vector<std::string> named{line.verifyAlgorithm};
    checkHashNames(named);
    line.verifyAlgorithm = named[0];
  }
  outputs->addLog(line.verifyLogPath);
  checkErr(outputs->checkLog());
  jobsChoice jobs = jobsFor(*line.verifyJobs, line.verifyWhole, *line.verifyInput);
  args->whole = line.verifyWhole;
  args->quiet = line.verifyQuiet;
  args->complete = line.verifyComplete;
  args->logPath = line.verifyLogPath;
  args->reports = std::move(reports);
  args->input = std::move(line.verifyInput);
  args->jobs = jobs.jobs;
  args->jobsWhy = jobs.logText();
  args->jobsAuto = jobs.automatic;
  args->jobsMeasuredAt = jobs.measuredAt;
  args->jobsStorageWhy = jobs.storageWhy;
  args->badSectors = line.verifyBadSectors->policy();
  args->diffFileName = diffName;
  args->segmentHashesInput = std::move(line.verifyHashesFile);
  args->algorithm = line.verifyAlgorithm;
  return args;
}

const char* const kCompareDirError = "cannot compare directories.";
const char* const kCompareEmptyError = "cannot compare empty files.";

std::unique_ptr<compareArgs> finishCompare(commandLine& line, std::shared_ptr<outputSet> outputs) {
  std::string typed = line.compareDiffOutputFname;
  std::string diffName =
      outputFileName(typed.empty() ? defaultCompareStem(*line.compareFirst, *line.compareSecond) : typed);
  outputs->addInput("hash", line.compareFirst->Name(), idOf(*line.compareFirst));
  outputs->addInput("hash", line.compareSecond->Name(), idOf(*line.compareSecond));
  auto args = std::make_unique<compareArgs>();
  args->createOutputFile = creatorOf(outputs, outputs->add("diff file", diffName));
  args->discardOutputs = [outputs] { outputs->discard(); };
  checkErr(outputs->checkOutputs());
  fileIsNonEmptyFile(*line.compareFirst, "<hashfile1>", kCompareDirError, kCompareEmptyError);
  fileIsNonEmptyFile(*line.compareSecond, "<hashfile2>", kCompareDirError, kCompareEmptyError);
  if (!line.compareAlgorithm.empty()) {
    std::vector<std::string> named{line.compareAlgorithm};
    checkHashNames(named);
    args->algorithm = named[0];
  }
  args->diffFileName = diffName;
  args->first = std::move(line.compareFirst);
  args->second = std::move(line.compareSecond);
  return args;
}

[[noreturn]] void exitWith(const flags::exitRequest& request) {
  platform::writeStdout(request.stdoutText);
  platform::writeStderr(request.stderrText);
  platform::exitNow(request.code);
}

}  // namespace

std::string parseErrorReport(const std::string& err, bool endsInSystemText) {
  std::string_view text(err);
  if (endsInSystemText && text.ends_with('.')) text.remove_suffix(1);
  return std::string(text) + ", try --help";
}

parsedArgs parseArgs(int argc, char** argv) {
  std::vector<std::string> words(argv + (argc > 0 ? 1 : 0), argv + argc);
  commandLine line;
  flags::parseResult result = flags::parse(line.app, words);
  if (result.exit) exitWith(*result.exit);
  if (result.err) fatal(parseErrorReport(*result.err, result.errEndsInSystemText));
  parsedArgs parsed;
  runOrigin origin{kProgramName, kProgramVersion, kSourceRevision, std::vector<std::string>(argv, argv + argc)};
  parsed.outputs = std::make_shared<outputSet>();
  if (result.command == "calc") {
    parsed.calc = finishCalc(line, parsed.outputs);
    parsed.calc->origin = origin;
  }
  if (result.command == "acquire") {
    parsed.calc = finishAcquire(line, parsed.outputs);
    parsed.calc->origin = origin;
  }
  if (result.command == "verify") {
    parsed.verify = finishVerify(line, parsed.outputs);
    parsed.verify->origin = origin;
  }
  if (result.command == "compare") parsed.compare = finishCompare(line, parsed.outputs);
  return parsed;
}

void finalizeArgs(calcArgs* calc, verifyArgs* verify) {
  if (calc) {
    calc->input->Close();
  } else if (verify) {
    verify->input->Close();
    verify->segmentHashesInput->Close();
  }
}
