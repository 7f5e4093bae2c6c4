// Entry point: parse the command line, run one command, exit with its code.
#include "base/fatal.h"
#include "base/platform.h"
#include "cli/args.h"
#include "commands/calc.h"
#include "commands/verify.h"

namespace {

// Exit codes count different segments; 255 is kept for fatal reports.
constexpr int64_t kMaxDiffExitCode = 254;

}  // namespace

int main(int argc, char** argv) {
  platform::initProcess();
  setProgramPath(argc > 0 ? argv[0] : "quarnel");
  parsedArgs args = parseArgs(argc, argv);
  // Only now: a confirmation prompt of the parse must still end at Ctrl-C.
  platform::catchInterruption();
  if (args.calc) {
    calc(*args.calc, true);
    finalizeArgs(args.calc.get(), nullptr);
    return 0;
  }
  if (args.verify) {
    int64_t diffs = verify(*args.verify, true);
    platform::exitNow(static_cast<int>(diffs < kMaxDiffExitCode ? diffs : kMaxDiffExitCode));
  }
  fatal("invalid command arguments");
}
