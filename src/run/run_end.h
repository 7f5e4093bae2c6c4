// How a run that has its result ends, in the one order that publishes all
// or nothing: the case log record is written and synced first (a failure
// there ends the run, with nothing published), then every output is renamed
// at once; if that fails, the record is taken back and the failure ends the
// run (the fatal report's own record says so), every earlier file as it
// was. Only then is the summary shown. A failure comes back for the top
// level to report, on a line of its own.
#pragma once

#include <functional>

#include "base/error.h"
#include "run/case_log.h"
#include "run/command_error.h"

commandStatus endRun(caseLog* log, int exitCode, const std::function<Error()>& publish,
                     const std::function<void()>& showSummary);
