// parseArgs: parse quarnel's command line, run the checks of the selected
// command in their fixed order, fix the output names and build its record.
// Nothing is created or changed on disk before every check has passed.
#include "cli/args.h"

#include "base/fatal.h"
#include "base/platform.h"
#include "cli/checks.h"
#include "cli/container_ext.h"
#include "cli/definition.h"
#include "cli/output_names.h"

namespace {

const char* const kCalcDirError = "cannot calculate segment hashes over directories.";
const char* const kCalcEmptyError = "cannot calculate segment hashes over empty files.";
const char* const kVerifyDirError = "cannot verify segment hashes against directories.";
const char* const kVerifyEmptyError = "cannot verify segment hashes against empty files.";

std::unique_ptr<outputFile> createOrTruncate(const std::string& path) {
  Error err;
  std::unique_ptr<outputFile> f = platform::create(path, &err);
  lnCheckErr(err);
  return f;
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

std::unique_ptr<calcArgs> finishCalc(commandLine& line) {
  checkHashNames(line.calcHashNames);
  checkSegmentSize(line.calcSegmentSize->bytes());
  std::string prefix = calcOutputPrefix(line);
  fileIsNonEmptyFile(*line.calcInput, "<inputfile>", kCalcDirError, kCalcEmptyError);
  checkForensicFileExtensions(*line.calcInput);
  std::vector<std::string> hashNames = distinct(line.calcHashNames);
  refuseToOverwriteInput(prefix, hashNames, *line.calcInput);
  auto args = std::make_unique<calcArgs>();
  args->segmentSize = line.calcSegmentSize->bytes();
  args->input = std::move(line.calcInput);
  args->hashNames = std::move(hashNames);
  args->createOutputFile = [prefix](const std::string& hashName) {
    return createOrTruncate(outputFileName(prefix, hashName, outputStage::partial));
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
  if (typed.empty()) return outputFileName(defaultDiffStem(*line.verifyHashesFile));
  std::string name = outputFileName(typed);
  checkFileCreation(name);
  return name;
}

// The diff file is created only when there is a difference; by then it must
// not replace either file that is being compared.
void refuseToOverwriteInputs(const std::string& diffName, const commandLine& line) {
  if (platform::sameFile(diffName, line.verifyInput->Name())) {
    fatalf("diff file %s is the input file itself, refusing to overwrite it.", diffName.c_str());
  }
  if (platform::sameFile(diffName, line.verifyHashesFile->Name())) {
    fatalf("diff file %s is the hash file itself, refusing to overwrite it.", diffName.c_str());
  }
}

std::unique_ptr<verifyArgs> finishVerify(commandLine& line) {
  std::string diffName = diffFileName(line);
  refuseToOverwriteInputs(diffName, line);
  fileIsNonEmptyFile(*line.verifyInput, "<inputfile>", kVerifyDirError, kVerifyEmptyError);
  checkForensicFileExtensions(*line.verifyInput);
  fileIsNonEmptyFile(*line.verifyHashesFile, "<hashfile>", kVerifyDirError, kVerifyEmptyError);
  fileHasRightStructure(*line.verifyHashesFile, "file with segment hashes is invalid");
  auto args = std::make_unique<verifyArgs>();
  args->input = std::move(line.verifyInput);
  args->createOutputFile = [diffName]() { return createOrTruncate(diffName); };
  args->segmentHashesInput = std::move(line.verifyHashesFile);
  return args;
}

[[noreturn]] void exitWith(const flags::exitRequest& request) {
  platform::writeStdout(request.stdoutText);
  platform::writeStderr(request.stderrText);
  platform::exitNow(request.code);
}

}  // namespace

parsedArgs parseArgs(int argc, char** argv) {
  std::vector<std::string> words(argv + (argc > 0 ? 1 : 0), argv + argc);
  commandLine line;
  flags::parseResult result = flags::parse(line.app, words);
  if (result.exit) exitWith(*result.exit);
  if (result.err) fatalf("%s, try --help", result.err->c_str());
  parsedArgs parsed;
  if (result.command == "calc") parsed.calc = finishCalc(line);
  if (result.command == "verify") parsed.verify = finishVerify(line);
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
