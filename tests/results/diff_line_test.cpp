/*
 * Checks the two kinds of line in a differences file: a pair of numbers from writeDiffLine and a
 * single text field from writeErrorLine. Both go through a csvWriter into a fakeOutput, and both
 * flush before they return, so the tests read the output right after the call. Their result is an
 * optional error text, which is why EXPECT_FALSE stands for success.
 */
#include "results/diff_line.h"

#include <gtest/gtest.h>

#include "testing/fake_output.h"

namespace {

class DiffLine : public ::testing::Test {
 protected:
  // Must stay declared before w, which is constructed with a reference to it.
  fakeOutput out;
  csvWriter w{out};
};

TEST_F(DiffLine, DifferenceLinesAreTwoPlainNumbers) {
  EXPECT_FALSE(writeDiffLine(w, 4096, 8191));
  EXPECT_FALSE(writeDiffLine(w, 7, 9));
  EXPECT_FALSE(writeDiffLine(w, -2, -1));
  EXPECT_EQ(out.data(), "4096,8191\r\n7,9\r\n-2,-1\r\n");
}

struct errorCase {
  const char* name;
  std::string text;
  std::string line;
};

class ErrorLine : public ::testing::TestWithParam<errorCase> {};

TEST_P(ErrorLine, IsOneFieldQuotedByTheWriterRules) {
  fakeOutput out;
  csvWriter w(out);
  EXPECT_FALSE(writeErrorLine(w, GetParam().text));
  EXPECT_EQ(out.data(), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, ErrorLine,
    ::testing::Values(
        errorCase{"JoinedFields", "Error in line 3: abc,0,0", "\"Error in line 3: abc,0,0\"\r\n"},
        errorCase{"InnerQuoteDoubled",
                  "Error in line 2: line 2, column 1: bare \" in non-quoted-field",
                  "\"Error in line 2: line 2, column 1: bare \"\" in non-quoted-field\"\r\n"},
        errorCase{"LfAsCrLf", "Error in line 1: \"a\nb\",1,2",
                  "\"Error in line 1: \"\"a\r\nb\"\",1,2\"\r\n"},
        errorCase{"RangeMessage",
                  "Error in line 4: segment with range (4096, 5860) exceeds input file range",
                  "\"Error in line 4: segment with range (4096, 5860) exceeds input file "
                  "range\"\r\n"},
        errorCase{"ReadFailureWithoutComma",
                  "Error in line 5: read hashes.csv: Input/output error",
                  "Error in line 5: read hashes.csv: Input/output error\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Three writes for three lines show that a line does not wait in the buffer for the next one.
TEST_F(DiffLine, LinesInterleaveInCallOrderAndEachIsFlushed) {
  EXPECT_FALSE(writeDiffLine(w, 0, 4095));
  EXPECT_FALSE(writeErrorLine(w, "Error in line 2: ab,5,4"));
  EXPECT_FALSE(writeDiffLine(w, 8192, 12287));
  EXPECT_EQ(out.data(), "0,4095\r\n\"Error in line 2: ab,5,4\"\r\n8192,12287\r\n");
  EXPECT_EQ(out.writeSizes().size(), 3u);
}

// A short line fails in the flush, a line longer than the buffer already in
// the write of the full buffer; both return the failure.
TEST_F(DiffLine, WriteFailureComesBackAndEarlierLinesStayWhole) {
  out.failAt(35, "write Diffs-x.csv: No space left on device");
  EXPECT_FALSE(writeDiffLine(w, 0, 4095));
  EXPECT_FALSE(writeErrorLine(w, "Error in line 2: ab,5,4"));
  EXPECT_EQ(writeDiffLine(w, 8192, 12287), "write Diffs-x.csv: No space left on device");
  EXPECT_EQ(out.data(), "0,4095\r\n\"Error in line 2: ab,5,4\"\r\n");
}

TEST_F(DiffLine, FailureOfALongLineComesBack) {
  // Offset 8 is the end of the first line. The error line has over 5000 bytes, more than the 4096
  // of the buffer, so it fails before its flush.
  out.failAt(8, "write Diffs-x.csv: Input/output error");
  EXPECT_FALSE(writeDiffLine(w, 0, 4095));
  std::string reason(5000, 'x');
  EXPECT_EQ(writeErrorLine(w, "Error in line 2: " + reason), "write Diffs-x.csv: Input/output error");
  EXPECT_EQ(out.data(), "0,4095\r\n");
}

}  // namespace
