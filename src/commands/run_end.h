// How a run that has its result ends, in the one order that publishes all
// or nothing: the case log record is written and synced first (a failure
// there is fatal, with nothing published), then every output is renamed
// at once; if that fails, the record is taken back and the failure is
// fatal (its own record says so), every earlier file as it was. Only then
// is the summary shown.
#pragma once

#include <functional>

#include "base/error.h"
#include "commands/case_log.h"

void endRun(caseLog* log, int exitCode, const std::function<Error()>& publish,
            const std::function<void()>& showSummary);
