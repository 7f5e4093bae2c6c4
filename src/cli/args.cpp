// parseArgs: parse quarnel's command line, run the checks of the selected
// command in their fixed order, fix the output names and build its record.
// Nothing is created or changed on disk before every check has passed.
#include "cli/args.h"

#include "base/fatal.h"
#include "base/file_system.h"
#include "base/console.h"
#include "base/process.h"
#include "base/strings.h"
#include "cli/checks.h"
#include "cli/container_ext.h"
#include "cli/definition.h"
#include "cli/output_names.h"
#include "engine/hash_ranges.h"
#include "explain/explanation.h"
#include "media/media.h"
#include "reports/report_format.h"

namespace {

// A build without the file system library refuses --explain before
// anything is read.
void checkExplainAvailable() {
  if (!explainAvailable()) fatal("--explain is not available in this build.");
}

// The Explained- file beside basis (the diff file, or calc's map), created
// with check as the file it explains is.
explainedOutput explainedOutputOf(const std::string& basis, const platform::fileCheck& check) {
  std::string partial = explainedFileName(basis, outputStage::partial);
  std::string finished = explainedFileName(basis);
  return {.create = [partial, check](Error* err) { return platform::createChecked(partial, check, err); },
          .name = finished,
          .partialName = partial,
          .publish = [partial, finished] { return platform::replaceFile(partial, finished); }};
}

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

// The container prompt, or the disk inside with --media.
void chooseContents(std::unique_ptr<inputFile>& input, bool media) {
  if (media) return openDiskInside(input);
  checkForensicFileExtensions(*input);
}

std::string calcOutputPrefix(commandLine& line) {
  if (line.calcOutputPrefix.empty()) return defaultCalcStem(*line.calcInput);
  checkDirPathExistence(line.calcOutputPrefix);
  return line.calcOutputPrefix;
}

// An opref such as the input's own name less "-md5.csv" would make the
// first output truncate the image being hashed, or its rename replace it.
void refuseToOverwriteInput(const std::string& prefix, const std::vector<std::string>& hashNames,
                            const inputFile& input) {
  for (const std::string& name : hashNames) {
    for (outputStage stage : {outputStage::partial, outputStage::finished}) {
      std::string path = outputFileName(prefix, name, stage);
      if (platform::sameFile(path, input.Name())) {
        fatalf("output file %s is the input file itself, refusing to overwrite it.", path.c_str());
      }
    }
  }
}

// The log is appended to: naming the image, the hash file or an output
// would write into evidence or into a result.
void checkLogPath(const std::string& log, const std::vector<std::string>& others) {
  if (log.empty()) return;
  for (const std::string& other : others) {
    if (log == other || platform::sameFile(log, other)) {
      fatalf("log file %s is also %s, refusing to append to it.", log.c_str(), other.c_str());
    }
  }
  checkFileCreation(log);
}

// Reports are written like the other outputs: in a known format, into a
// folder that exists, under a name that leads to no input, no other output
// and not to the log.
void checkReports(const std::vector<std::string>& reports, std::vector<std::string> others) {
  for (const std::string& report : reports) {
    if (!reportFormatOf(report)) {
      fatalf("unknown report format for %s: use %s", report.c_str(), knownReportExtensions().c_str());
    }
    for (const std::string& other : others) {
      if (report == other || platform::sameFile(report, other) || platform::sameFile(report + ".partial", other)) {
        fatalf("report file %s is also %s, refusing to overwrite it.", report.c_str(), other.c_str());
      }
    }
    checkOutputFile(report);
    others.push_back(report);
  }
}

std::vector<std::string> outputNames(const std::string& prefix,
                                     const std::vector<std::string>& hashNames) {
  std::vector<std::string> names;
  for (const std::string& name : hashNames) names.push_back(outputFileName(prefix, name));
  return names;
}

// With --bad-sectors=zero the map of unreadable sectors is one more output,
// checked as the hash files are; its name is empty otherwise.
std::string unreadableMapName(commandLine& line, outputStage stage = outputStage::finished) {
  if (line.calcBadSectors->policy() != badSectorPolicy::zero) return std::string();
  return unreadableFileName(line.calcOutputPrefix, *line.calcInput, stage);
}

void refuseToOverwriteWithMap(commandLine& line) {
  for (outputStage stage : {outputStage::partial, outputStage::finished}) {
    std::string path = unreadableMapName(line, stage);
    if (!path.empty() && platform::sameFile(path, line.calcInput->Name())) {
      fatalf("output file %s is the input file itself, refusing to overwrite it.", path.c_str());
    }
  }
}

// calc explains the sectors that --bad-sectors=zero reads as zeros: its
// Explained- file follows the map's name and is checked as the map is.
std::string calcExplainedName(commandLine& line, outputStage stage = outputStage::finished) {
  if (!line.calcExplain) return std::string();
  if (line.calcBadSectors->policy() != badSectorPolicy::zero) fatal("--explain for calc needs --bad-sectors=zero.");
  return explainedFileName(unreadableMapName(line), stage);
}

void refuseToOverwriteWithExplained(commandLine& line) {
  for (outputStage stage : {outputStage::partial, outputStage::finished}) {
    std::string path = calcExplainedName(line, stage);
    if (!path.empty() && platform::sameFile(path, line.calcInput->Name())) {
      fatalf("output file %s is the input file itself, refusing to overwrite it.", path.c_str());
    }
  }
}

// The check at creation: the name must not lead to the input by then.
platform::fileCheck calcInputCheck(const std::string& name, inputFile& input) {
  statResult st = input.Stat();
  checkErr(st.err);
  return [name, input = st.status.id](const fileStatus& found) -> Error {
    if (!found.id.sameAs(input)) return std::nullopt;
    return formatString("output file %s is the input file itself, refusing to overwrite it.", name.c_str());
  };
}

void setUnreadableMap(calcArgs& args, commandLine& line) {
  std::string partial = unreadableMapName(line, outputStage::partial);
  std::string finished = unreadableMapName(line);
  args.badSectors = line.calcBadSectors->policy();
  args.unreadableFileName = finished;
  args.createUnreadableFile = [partial](Error* err) { return platform::create(partial, err); };
  args.publishUnreadableFile = [partial, finished] { return platform::replaceFile(partial, finished); };
}

std::unique_ptr<calcArgs> finishCalc(commandLine& line) {
  checkHashNames(line.calcHashNames);
  checkSegmentSize(line.calcSegmentSize->bytes());
  std::string prefix = calcOutputPrefix(line);
  fileIsNonEmptyFile(*line.calcInput, "<inputfile>", kCalcDirError, kCalcEmptyError);
  chooseContents(line.calcInput, line.calcMedia);
  fileIsNonEmptyFile(*line.calcInput, "<inputfile>", kCalcDirError, kCalcEmptyError);
  std::vector<std::string> hashNames = distinct(line.calcHashNames);
  refuseToOverwriteInput(prefix, hashNames, *line.calcInput);
  if (line.calcExplain) checkExplainAvailable();
  refuseToOverwriteWithMap(line);
  refuseToOverwriteWithExplained(line);
  std::vector<std::string> others = outputNames(prefix, hashNames);
  if (!unreadableMapName(line).empty()) others.push_back(unreadableMapName(line));
  if (line.calcExplain) {
    others.push_back(calcExplainedName(line, outputStage::partial));
    others.push_back(calcExplainedName(line));
  }
  others.push_back(line.calcInput->Name());
  checkLogPath(line.calcLogPath, others);
  if (!line.calcLogPath.empty()) others.push_back(line.calcLogPath);
  checkReports(line.calcReports, others);
  checkErr(wholeDigestRefusal(line.calcWhole, line.calcJobs->jobs()));
  for (const std::string& name : hashNames) checkOutputFile(outputFileName(prefix, name));
  if (!unreadableMapName(line).empty()) checkOutputFile(unreadableMapName(line));
  if (line.calcExplain) checkOutputFile(calcExplainedName(line, outputStage::partial));
  auto args = std::make_unique<calcArgs>();
  setUnreadableMap(*args, line);
  if (line.calcExplain) {
    std::string name = calcExplainedName(line);
    args->explained = explainedOutputOf(unreadableMapName(line), calcInputCheck(name, *line.calcInput));
  }
  args->whole = line.calcWhole;
  args->logPath = line.calcLogPath;
  args->reportPaths = line.calcReports;
  args->segmentSize = line.calcSegmentSize->bytes();
  args->input = std::move(line.calcInput);
  args->hashNames = std::move(hashNames);
  args->jobs = line.calcJobs->jobs();
  args->createOutputFile = [prefix](const std::string& hashName, Error* err) {
    return platform::create(outputFileName(prefix, hashName, outputStage::partial), err);
  };
  args->finishedFileName = [prefix](const std::string& hashName) { return outputFileName(prefix, hashName); };
  args->publishOutputFile = [prefix](const std::string& hashName) {
    return platform::replaceFile(outputFileName(prefix, hashName, outputStage::partial),
                                 outputFileName(prefix, hashName));
  };
  return args;
}

// A name given by the user is probed as it will be created, ".csv" rule
// applied: probing "result" says nothing about creating "result.csv".
std::string diffFileName(commandLine& line) {
  std::string typed = line.verifyDiffOutputFname;
  std::string name = outputFileName(typed.empty() ? defaultDiffStem(*line.verifyHashesFile) : typed);
  checkNotDevice(name);
  if (!typed.empty()) checkFileCreation(name);
  return name;
}

std::string refusal(const std::string& diffName, const char* whichFile, const char* output = "diff") {
  return formatString("%s file %s is the %s file itself, refusing to overwrite it.", output,
                      diffName.c_str(), whichFile);
}

// The diff file is created only when there is a difference; by then it must
// not replace either file that is being compared. This early look saves a
// long run; the check at creation (diffFileCheck) is the one that holds.
void refuseToOverwriteInputs(const std::string& diffName, const commandLine& line,
                             const char* output = "diff") {
  checkErr(platform::refuseSpecialFile(diffName));
  if (platform::sameFile(diffName, line.verifyInput->Name())) fatal(refusal(diffName, "input", output));
  if (platform::sameFile(diffName, line.verifyHashesFile->Name())) fatal(refusal(diffName, "hash", output));
}

fileId idOf(inputFile& f) {
  statResult st = f.Stat();
  checkErr(st.err);
  return st.status.id;
}

// Refuses, at the moment the diff file is opened, a name that leads to the
// image or the hash file by then (a link planted during the run).
platform::fileCheck diffFileCheck(const std::string& diffName, fileId image, fileId hashes,
                                  const char* output = "diff") {
  return [diffName, image, hashes, output](const fileStatus& st) -> Error {
    if (st.id.sameAs(image)) return refusal(diffName, "input", output);
    if (st.id.sameAs(hashes)) return refusal(diffName, "hash", output);
    return std::nullopt;
  };
}

// The Explained- file follows the diff file's name and passes its checks,
// under both the names it has.
void checkExplainedFile(const std::string& diffName, const commandLine& line) {
  for (outputStage stage : {outputStage::partial, outputStage::finished}) {
    std::string name = explainedFileName(diffName, stage);
    checkNotDevice(name);
    refuseToOverwriteInputs(name, line, "explained");
  }
  checkFileCreation(explainedFileName(diffName, outputStage::partial));
}

std::unique_ptr<verifyArgs> finishVerify(commandLine& line) {
  if (line.verifyExplain) checkExplainAvailable();
  std::string diffName = diffFileName(line);
  refuseToOverwriteInputs(diffName, line);
  if (line.verifyExplain) checkExplainedFile(diffName, line);
  fileIsNonEmptyFile(*line.verifyInput, "<inputfile>", kVerifyDirError, kVerifyEmptyError);
  chooseContents(line.verifyInput, line.verifyMedia);
  fileIsNonEmptyFile(*line.verifyInput, "<inputfile>", kVerifyDirError, kVerifyEmptyError);
  fileIsNonEmptyFile(*line.verifyHashesFile, "<hashfile>", kVerifyDirError, kVerifyEmptyError);
  fileHasRightStructure(*line.verifyHashesFile, "file with segment hashes is invalid");
  std::vector<std::string> others = {line.verifyInput->Name(), line.verifyHashesFile->Name(), diffName};
  if (line.verifyExplain) {
    others.push_back(explainedFileName(diffName, outputStage::partial));
    others.push_back(explainedFileName(diffName));
  }
  checkLogPath(line.verifyLogPath, others);
  if (!line.verifyLogPath.empty()) others.push_back(line.verifyLogPath);
  checkReports(line.verifyReports, others);
  checkErr(wholeDigestRefusal(line.verifyWhole, line.verifyJobs->jobs()));
  fileId image = idOf(*line.verifyInput);
  fileId hashes = idOf(*line.verifyHashesFile);
  platform::fileCheck check = diffFileCheck(diffName, image, hashes);
  auto args = std::make_unique<verifyArgs>();
  args->whole = line.verifyWhole;
  args->logPath = line.verifyLogPath;
  args->reportPaths = line.verifyReports;
  args->input = std::move(line.verifyInput);
  args->jobs = line.verifyJobs->jobs();
  args->badSectors = line.verifyBadSectors->policy();
  // With the check, the file is refused if it is special or fails it.
  args->createOutputFile = [diffName, check](Error* err) { return platform::createChecked(diffName, check, err); };
  args->segmentHashesInput = std::move(line.verifyHashesFile);
  if (line.verifyExplain) {
    args->explained = explainedOutputOf(diffName, diffFileCheck(explainedFileName(diffName), image, hashes, "explained"));
  }
  return args;
}

[[noreturn]] void exitWith(const flags::exitRequest& request) {
  platform::writeStdout(request.stdoutText);
  platform::writeStderr(request.stderrText);
  platform::exitNow(request.code);
}

}  // namespace

std::string parseErrorReport(const std::string& err) {
  std::string_view text(err);
  if (text.ends_with('.') && !text.ends_with("..")) text.remove_suffix(1);
  return std::string(text) + ", try --help";
}

parsedArgs parseArgs(int argc, char** argv) {
  std::vector<std::string> words(argv + (argc > 0 ? 1 : 0), argv + argc);
  commandLine line;
  flags::parseResult result = flags::parse(line.app, words);
  if (result.exit) exitWith(*result.exit);
  if (result.err) fatal(parseErrorReport(*result.err));
  parsedArgs parsed;
  runOrigin origin{kProgramName, kProgramVersion, "", std::vector<std::string>(argv, argv + argc)};
  if (result.command == "calc") {
    parsed.calc = finishCalc(line);
    parsed.calc->origin = origin;
  }
  if (result.command == "verify") {
    parsed.verify = finishVerify(line);
    parsed.verify->origin = origin;
  }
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
