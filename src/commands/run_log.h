// What the case log records of a calc or verify run: the facts known from
// the arguments when the run starts, and its results when it ends normally.
// A fatal end is recorded by the case log itself.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/error.h"
#include "commands/calc.h"
#include "run/case_log.h"
#include "run/command_args.h"
#include "commands/verify.h"

// Begins the record of this run; none when path is empty. check is shown
// the log file when the record is written.
std::unique_ptr<caseLog> beginLog(const std::string& path, const std::vector<std::string>& words,
                                  platform::openedCheck check = nullptr);

// The start facts fail only where the image's size cannot be read.
Error logCalcStart(caseLog& log, calcArgs& args);
void logCalcEnd(caseLog& log, const calcResult& result);
Error logVerifyStart(caseLog& log, verifyArgs& args);
void logVerifyEnd(caseLog& log, const verifyResult& result);
// A run that failed or was interrupted: what it read before it ended, as
// a completed run records it. Its outputs are not listed.
void logFailedRead(caseLog& log, const readFigures& read);
