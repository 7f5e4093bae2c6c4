// Windows: no signals; console control events are counted as requests to
// stop, and a drive without a medium reports an error instead of a dialog.
#include "base/fatal.h"
#include "base/interruption.h"
#include "base/process.h"
#include "base/system_win32.h"

namespace platform {
namespace {

// The system ends the process once the handler of a closed console window,
// a logoff or a shutdown returns, and at the latest after 5 seconds: the
// handler holds the process that long, so that the run ends as interrupted
// (its outputs kept aside, its log record written) and exits by itself.
constexpr DWORD kClosingGraceMs = 4500;
DWORD closingGraceMs = kClosingGraceMs;

bool ending(DWORD event) {
  return event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT;
}

// Runs on a thread of its own; a second event ends the process, the first
// one may be stuck in a read.
BOOL WINAPI onConsoleEvent(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && !ending(event)) return FALSE;
  if (requestInterruption() > 1) ExitProcess(kFatalExitCode);
  if (ending(event)) Sleep(closingGraceMs);
  return TRUE;
}

}  // namespace

// No SIGPIPE here: a write to a closed pipe fails and is ignored. A drive
// without a medium reports an error instead of a blocking dialog box.
void initProcess() { SetErrorMode(SEM_FAILCRITICALERRORS); }

void catchInterruption() { SetConsoleCtrlHandler(onConsoleEvent, TRUE); }

bool consoleEventForTesting(unsigned long event, unsigned long graceMs) {
  closingGraceMs = graceMs;
  BOOL handled = onConsoleEvent(event);
  closingGraceMs = kClosingGraceMs;
  return handled != FALSE;
}

void leaveInterruptionToStarter() {}

void exitNow(int code) { ExitProcess(static_cast<UINT>(code)); }

}  // namespace platform
