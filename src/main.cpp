// Entry point: parse the command line, run one command, exit with its code.
#include "base/fatal.h"
#include "base/console.h"
#include "base/process.h"
#include "cli/args.h"
#include "commands/calc.h"
#include "commands/hash_compare.h"
#include "run/run_end.h"
#include "commands/run_log.h"
#include "commands/verify.h"

namespace {

// The one place a command's failure becomes the fatal report; the case log
// of the run, still open, records it through the fatal observer.
void reportIfFailed(const commandStatus& status) {
  if (!status) return;
  fatalWithNote(status->message, status->note, status->newlineFirst);
}

int runCalc(calcArgs& args, caseLog* log, outputSet& outputs) {
  if (log) checkErr(logCalcStart(*log, args));
  calcResult result;
  commandStatus status = calc(args, true, &result, log);
  if (log) log->update("jobs", args.jobsWhy);
  if (log && status) logFailedRead(*log, result.read);
  reportIfFailed(status);
  finalizeArgs(&args, nullptr);
  int code = calcExitCode(result);
  if (log) logCalcEnd(*log, result);
  reportIfFailed(endRun(log, code, [&] { return outputs.publish(); }, result.showSummary));
  return code;
}

int runVerify(verifyArgs& args, caseLog* log, outputSet& outputs) {
  if (log) checkErr(logVerifyStart(*log, args));
  verifyResult result;
  commandStatus status = verify(args, true, &result);
  if (log) log->update("jobs", args.jobsWhy);
  if (log && status) logFailedRead(*log, result.read);
  reportIfFailed(status);
  int code = verifyExitCode(result);
  if (log) logVerifyEnd(*log, result);
  reportIfFailed(endRun(log, code, [&] { return outputs.publish(); }, result.showSummary));
  return code;
}

int runCompare(compareArgs& args, outputSet& outputs) {
  hashCompareResult result;
  reportIfFailed(compareHashFiles(args, &result));
  int code = compareExitCode(result);
  reportIfFailed(endRun(nullptr, code, [&] { return outputs.publish(); }, result.showSummary));
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  platform::initProcess();
  platform::utf8Args(argc, argv);
  setProgramPath(argc > 0 ? argv[0] : "quarnel");
  parsedArgs args = parseArgs(argc, argv);
  // Only now: a confirmation prompt of the parse must still end at Ctrl-C.
  platform::catchInterruption();
  std::vector<std::string> words(argv, argv + argc);
  if (args.calc) {
    std::unique_ptr<caseLog> log = beginLog(args.calc->logPath, words, args.outputs->logCheck());
    return runCalc(*args.calc, log.get(), *args.outputs);
  }
  if (args.verify) {
    std::unique_ptr<caseLog> log = beginLog(args.verify->logPath, words, args.outputs->logCheck());
    platform::exitNow(runVerify(*args.verify, log.get(), *args.outputs));
  }
  if (args.compare) platform::exitNow(runCompare(*args.compare, *args.outputs));
  fatal("invalid command arguments");
}
