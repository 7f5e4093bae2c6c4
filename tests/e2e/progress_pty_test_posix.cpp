// The progress line on a real terminal: a pty of a given width, with the
// bar filling the line to the console's width less one, at most 120.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "testing/sample_digests.h"
#include "e2e/run_util.h"

namespace {

// Runs quarnel with args in dir on a pty of cols columns; returns all it
// wrote and its exit code.
std::pair<std::string, int> runOnPty(const runDir& dir, std::vector<std::string> args, int cols) {
  std::string binary = quarnelBinary();
  args.insert(args.begin(), "./quarnel");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  winsize ws{};
  ws.ws_row = 24;
  ws.ws_col = static_cast<unsigned short>(cols);
  int master = -1;
  pid_t pid = ::forkpty(&master, nullptr, nullptr, &ws);
  if (pid == 0) {
    if (::chdir(dir.path().c_str()) != 0) ::_exit(127);
    ::execv(binary.c_str(), argv.data());
    ::_exit(127);
  }
  std::string out;
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(master, buf, sizeof buf);
    if (n > 0) {
      out.append(buf, static_cast<size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // EIO once the child has closed the terminal
    }
  }
  ::close(master);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return {out, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// The drawn progress lines: pieces between carriage returns and line ends
// that hold a bar.
std::vector<std::string> barLines(const std::string& out) {
  std::vector<std::string> lines;
  std::string piece;
  for (char c : out) {
    if (c == '\r' || c == '\n') {
      if (piece.find(" [") != std::string::npos) lines.push_back(piece);
      piece.clear();
    } else {
      piece += c;
    }
  }
  return lines;
}

class ProgressOnTerminal : public ::testing::TestWithParam<std::pair<int, size_t>> {};

TEST_P(ProgressOnTerminal, EveryDrawnLineHasTheConsoleWidthLessOneAtMost120) {
  auto [cols, width] = GetParam();
  runDir dir;
  dir.write("img.dd", sampleBytes(24 * 1024 * 1024));
  auto [out, code] = runOnPty(dir, {"calc", "img.dd", "sha256", "-s", "2M"}, cols);
  ASSERT_EQ(code, 0) << out;
  std::vector<std::string> lines = barLines(out);
  ASSERT_GE(lines.size(), 2u) << out;  // the first draw and the final line
  for (const std::string& line : lines) EXPECT_EQ(line.size(), width) << "[" << line << "]";
  EXPECT_EQ(lines.front().substr(0, 18), " 0 B / 24.00 MB [-");
  EXPECT_NE(lines.back().find("=] 100.00% "), std::string::npos) << lines.back();
  EXPECT_EQ(lines.back().find('>'), std::string::npos) << "a finished bar is all '='";
}

INSTANTIATE_TEST_SUITE_P(Widths, ProgressOnTerminal,
                         ::testing::Values(std::make_pair(80, size_t{79}), std::make_pair(200, size_t{120}),
                                           std::make_pair(121, size_t{120})));

TEST(ProgressRedirected, LinesHaveNoBarAndNoTrailingBlanks) {
  runDir dir;
  dir.write("img.dd", sampleBytes(24 * 1024 * 1024));
  runResult r = dir.run({"calc", "img.dd", "sha256", "-s", "2M"});
  ASSERT_EQ(r.code, 0);
  // A draw starts at a carriage return and ends at the next one or at the
  // line end; the summary's own lines are not draws.
  std::string piece;
  bool inDraw = false;
  int draws = 0;
  for (char c : r.out) {
    if (c == '\r' || c == '\n') {
      if (inDraw) {
        draws++;
        EXPECT_EQ(piece.find('['), std::string::npos) << piece;
        EXPECT_NE(piece.back(), ' ') << "[" << piece << "]";
      }
      inDraw = c == '\r';
      piece.clear();
    } else {
      piece += c;
    }
  }
  EXPECT_GE(draws, 2);
}

}  // namespace
