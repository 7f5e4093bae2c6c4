// The process's start, its interruption from outside and its end: signals
// on POSIX, console control events on Windows. One implementation per
// platform (process_posix.cpp, process_win32.cpp).
#pragma once

namespace platform {

// Called once at start: a write to a closed pipe must not end the process,
// nor one past the file-size limit (it fails as an error instead).
void initProcess();

// From now on Ctrl-C, SIGINT and SIGTERM (console control events on
// Windows) only request an interruption (base/interruption.h); a second
// one ends the process at once with kFatalExitCode.
void catchInterruption();

// Called first on every task thread: SIGINT and SIGTERM are then taken by
// the thread that waits for the tasks, which the system hands them to at
// once, and never queued on a busy task thread (as a thread sanitizer's
// runtime does until the thread next calls into the C library) or on one
// that is about to end. Nothing on Windows, where the handler has a thread
// of its own.
void leaveInterruptionToStarter();

// Ends the process at once with code, without running destructors.
[[noreturn]] void exitNow(int code);

#ifdef _WIN32
// Tests only: the console control handler as the system calls it for
// event, holding the process graceMs for a closing event; true if handled.
bool consoleEventForTesting(unsigned long event, unsigned long graceMs);
#endif

}  // namespace platform
