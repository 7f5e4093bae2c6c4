// Standard input is descriptor 0, bytes as they are. A read waits for its
// bytes in short turns, so that an interruption ends a run whose sender
// has stalled (a hung ssh connection) as it ends any other.
#include <errno.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/interruption.h"
#include "base/standard_input.h"
#include "base/system_posix.h"

namespace platform {

namespace {

// How long one turn of waiting for bytes lasts.
constexpr int kTurnMs = 200;

// Waits until a read of standard input would not block (bytes, the end or
// an error to report); false once an interruption has been requested.
bool awaitReadable() {
  for (;;) {
    pollfd fd{STDIN_FILENO, POLLIN, 0};
    int ready = ::poll(&fd, 1, kTurnMs);
    if (ready != 0 && !(ready < 0 && errno == EINTR)) return true;
    if (interruptionRequested()) return false;
  }
}

}  // namespace

readResult readStandardInputOnce(std::span<uint8_t> buffer) {
  for (;;) {
    if (!awaitReadable()) return readResult{0, false, std::string(kInterrupted), false};
    ssize_t n = ::read(STDIN_FILENO, buffer.data(), buffer.size());
    if (n >= 0) return readResult{n, n == 0, std::nullopt, false};
    if (errno != EINTR && errno != EAGAIN) {
      return readResult{0, false, osError("read", kStandardInputName, errno), false};
    }
  }
}

fileId standardInputId() {
  struct stat st;
  if (::fstat(STDIN_FILENO, &st) != 0) return {};
  return statusOf(st).id;
}

bool standardInputIsTerminal() { return ::isatty(STDIN_FILENO) == 1; }

}  // namespace platform
