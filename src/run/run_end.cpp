#include "run/run_end.h"

commandStatus endRun(caseLog* log, int exitCode, const std::function<Error()>& publish,
                     const std::function<void()>& showSummary) {
  if (log) {
    if (Error err = log->end("completed", exitCode)) return reportOnNewLine(*err);
  }
  if (Error err = publish()) {
    if (log) {
      if (Error withdrawn = log->withdraw()) *err += "; " + *withdrawn;
    }
    return reportOnNewLine(*err);
  }
  if (showSummary) showSummary();
  return std::nullopt;
}
