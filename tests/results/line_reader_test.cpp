#include "results/line_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/fake_input.h"

namespace {

// Every line until the end, or the failure as the last entry ("!" + text).
std::vector<std::string> allLines(lineReader& lines) {
  std::vector<std::string> out;
  for (;;) {
    textLine l = lines.next();
    if (l.err) out.push_back("!" + *l.err);
    if (l.eof || l.err) return out;
    out.emplace_back(l.text);
  }
}

struct linesCase {
  const char* what;
  std::string bytes;
  int64_t readsAtMost;
  std::vector<std::string> lines;
};

TEST(LineReader, LinesComeWithoutTheirEndsWhateverTheReadsDeliver) {
  const std::vector<linesCase> cases = {
      {"LF and CR LF alike", "a\nbb\r\n\nc\r\n", 1 << 20, {"a", "bb", "", "c"}},
      {"a last line without its end", "a\nlast", 1 << 20, {"a", "last"}},
      {"a lone CR inside a line stays", "a\rb\n", 1 << 20, {"a\rb"}},
      {"reads of one byte split every line end", "ab\r\ncd\n", 1, {"ab", "cd"}},
      {"an empty file", "", 1 << 20, {}},
  };
  for (const linesCase& c : cases) {
    fakeInput in("h.txt", c.bytes);
    in.readsAtMost(c.readsAtMost);
    lineReader lines(in);
    EXPECT_EQ(allLines(lines), c.lines) << c.what;
  }
}

TEST(LineReader, AFileWithoutLineEndsIsCutNotHeld) {
  std::string huge(lineReader::kMaxLine * 3, 'x');
  fakeInput in("h.txt", huge + "\nnext\n");
  lineReader lines(in);
  std::vector<std::string> got = allLines(lines);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], std::string(lineReader::kMaxLine, 'x'));
  EXPECT_EQ(got[1], "next");
}

TEST(LineReader, AReadFailureEndsTheLinesAndRewindStartsAgain) {
  std::string bytes = "one\ntwo\nthree\n";
  fakeInput in("h.txt", bytes);
  in.readsAtMost(4).errorAt(5, "read h.txt: I/O error");
  lineReader lines(in);
  EXPECT_EQ(allLines(lines), (std::vector<std::string>{"one", "!read h.txt: I/O error"}));
  ASSERT_FALSE(lines.rewind());
  EXPECT_EQ(allLines(lines), (std::vector<std::string>{"one", "two", "three"}));
}

}  // namespace
