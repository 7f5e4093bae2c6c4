// The POSIX console: file descriptors 0, 1 and 2 and the terminal's size.
#include <errno.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "base/console.h"

namespace platform {
namespace {

void writeAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

}  // namespace

// argv is the bytes of the names as they are on disk.
void utf8Args(int&, char**&) {}

int consoleWidth() {
  struct winsize ws;
  if (!::isatty(STDOUT_FILENO)) return 0;
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0) return 0;
  return ws.ws_col;
}

std::optional<std::string> readStdinLine() {
  std::string line;
  char c;
  for (;;) {
    ssize_t n = ::read(STDIN_FILENO, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (line.empty()) return std::nullopt;
      return line;
    }
    if (c == '\n') return line;
    line.push_back(c);
  }
}

void writeStdout(const std::string& text) { writeAll(STDOUT_FILENO, text); }

void writeStderr(const std::string& text) { writeAll(STDERR_FILENO, text); }

}  // namespace platform
