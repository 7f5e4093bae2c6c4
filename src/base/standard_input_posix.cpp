// Standard input is descriptor 0, bytes as they are.
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/standard_input.h"
#include "base/system_posix.h"

namespace platform {

readResult readStandardInputOnce(std::span<uint8_t> buffer) {
  for (;;) {
    ssize_t n = ::read(STDIN_FILENO, buffer.data(), buffer.size());
    if (n >= 0) return readResult{n, n == 0, std::nullopt, false};
    if (errno != EINTR) return readResult{0, false, osError("read", kStandardInputName, errno), false};
  }
}

fileId standardInputId() {
  struct stat st;
  if (::fstat(STDIN_FILENO, &st) != 0) return {};
  return statusOf(st).id;
}

bool standardInputIsTerminal() { return ::isatty(STDIN_FILENO) == 1; }

}  // namespace platform
