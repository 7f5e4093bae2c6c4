#include "commands/run_end.h"

#include "base/fatal.h"

void endRun(caseLog* log, int exitCode, const std::function<Error()>& publish,
            const std::function<void()>& showSummary) {
  if (log) lnCheckErr(log->end("completed", exitCode));
  if (Error err = publish()) {
    if (log) {
      if (Error withdrawn = log->withdraw()) *err += "; " + *withdrawn;
    }
    lnfatal(*err);
  }
  if (showSummary) showSummary();
}
