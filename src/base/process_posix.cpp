// POSIX signals: SIGPIPE and SIGXFSZ ignored, SIGINT and SIGTERM counted
// as requests to stop.
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "base/fatal.h"
#include "base/interruption.h"
#include "base/process.h"

namespace platform {
namespace {

// A second request ends the process: the first one may be stuck in a read.
void onInterruption(int) {
  if (requestInterruption() > 1) ::_exit(kFatalExitCode);
}

}  // namespace

// A write past the file-size limit (ulimit -f) then fails with EFBIG and
// ends the run like a full disk, whole lines kept, instead of killing it
// half-way through a line.
void initProcess() {
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
}

void catchInterruption() {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = onInterruption;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  ::sigaction(SIGINT, &sa, nullptr);
  ::sigaction(SIGTERM, &sa, nullptr);
}

void leaveInterruptionToStarter() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void exitNow(int code) { std::_Exit(code); }

}  // namespace platform
