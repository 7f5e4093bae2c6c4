// Entry point: parse the command line, run one command, exit with its code.
#include "base/fatal.h"
#include "base/platform.h"
#include "cli/args.h"
#include "commands/calc.h"
#include "commands/verify.h"

namespace {

// Exit codes count segments that did not verify (differing or unusable
// lines); 255 is kept for fatal reports.
constexpr int64_t kMaxDiffExitCode = 254;

}  // namespace

int main(int argc, char** argv) {
  platform::initProcess();
  setProgramPath(argc > 0 ? argv[0] : "quarnel");
  parsedArgs args = parseArgs(argc, argv);
  if (args.calc) {
    calc(*args.calc, true);
    finalizeArgs(args.calc.get(), nullptr);
    return 0;
  }
  if (args.verify) {
    int64_t failed = verify(*args.verify, true);
    platform::exitNow(static_cast<int>(failed < kMaxDiffExitCode ? failed : kMaxDiffExitCode));
  }
  fatal("invalid command arguments");
}
