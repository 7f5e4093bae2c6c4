// The progress line on a real terminal: a pty of a given width, with the
// bar filling the line to the console's width less one, at most 120.
#include <gtest/gtest.h>

#include "e2e/pty_util_posix.h"
#include "e2e/run_util.h"
#include "testing/sample_digests.h"

namespace {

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

// The draws on a terminal: pieces that a carriage return starts (the pty
// turns every line end into CR LF, so those pieces are empty).
std::vector<std::string> draws(const std::string& out) {
  std::vector<std::string> found;
  std::string piece;
  char opener = '\n';
  for (char c : out) {
    if (c == '\r' || c == '\n') {
      if (opener == '\r' && !piece.empty()) found.push_back(piece);
      opener = c;
      piece.clear();
    } else {
      piece += c;
    }
  }
  return found;
}

TEST(ProgressOnNarrowTerminal, TwentyColumnsCutEveryDrawToNineteen) {
  runDir dir;
  dir.write("img.dd", sampleBytes(24 * 1024 * 1024));
  auto [out, code] = runOnPty(dir, {"calc", "img.dd", "sha256", "-s", "2M"}, 20);
  ASSERT_EQ(code, 0) << out;
  std::vector<std::string> lines = draws(out);
  ASSERT_GE(lines.size(), 2u) << out;
  for (const std::string& line : lines) EXPECT_EQ(line.size(), 19u) << "[" << line << "]";
  EXPECT_EQ(lines.front(), " 0 B / 24.00 MB    ");
  EXPECT_EQ(lines.back(), " 24.00 MB / 24.00 M");
  // The summary starts on a line of its own, right after the final draw.
  EXPECT_NE(out.find(" 24.00 MB / 24.00 M\r\n"), std::string::npos) << out;
}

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
