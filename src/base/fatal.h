// Fatal error reporting: the program's one way out on an error. A report is
// one line on standard output, "PROGRAM: error: MESSAGE\n", where PROGRAM is
// argv[0] exactly as invoked; the process then ends at once with code 255,
// from whichever thread reports. Control characters in the program path or
// the message are written escaped (\n, \r, \t, \xHH), so a report is always
// one line. The ln* forms put a newline first, for code that runs while the
// progress line may stand on the console.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "base/error.h"

constexpr int kFatalExitCode = 255;

void setProgramPath(const std::string& argv0);
const std::string& programPath();

// Formats are checked as gnu_printf: the C99 conversions (%zu, %lld) are
// what the formatting code supports on every platform, Windows included.

[[noreturn]] void fatal(const std::string& message);
[[noreturn]] void fatalf(const char* format, ...)
    __attribute__((format(gnu_printf, 1, 2)));
[[noreturn]] void lnfatal(const std::string& message);
[[noreturn]] void lnfatalf(const char* format, ...)
    __attribute__((format(gnu_printf, 1, 2)));
// A report followed by a line of its own, note, that says what can be
// done next (written as is, after the report's line); the case log
// records the message only.
[[noreturn]] void fatalWithNote(const std::string& message, const std::string& note, bool newlineFirst);
void checkErr(const Error& err);
void lnCheckErr(const Error& err);

// Called once, by the first fatal report, with its message, before the line
// is written and the process ends: the case log records how a run ended. A
// report on another thread waits meanwhile. The observer must not report.
using fatalObserver = std::function<void(const std::string& message)>;
void setFatalObserver(fatalObserver observer);

// Tests only: replaces writing the line and ending the process. The hook
// receives the whole report line and must not return (it may throw).
using fatalHook = std::function<void(const std::string& line)>;
void setFatalHookForTesting(fatalHook hook);
