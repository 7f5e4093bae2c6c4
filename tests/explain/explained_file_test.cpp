#include "explain/explained_file.h"

#include <gtest/gtest.h>

#include "testing/fake_output.h"

namespace {

const char* const kNtfs = "NTFS / exFAT (0x07) at sector 2048, 100352 sectors";

// Builds a row inside the NTFS partition. Tests that need another partition text or file system
// fill the explanation by hand. Path and inode are empty unless given, which makes a row that
// names no file.
explanation line(int64_t start, int64_t end, const char* kind, const char* path = "", const char* inode = "") {
  return {start, end, kNtfs, "ntfs", kind, path, inode};
}

TEST(ExplainedFile, HasAHeaderAndOneQuotedCsvLinePerExplanation) {
  fakeOutput out;
  std::vector<explanation> lines = {line(65536, 65543, explainKind::content, "/pic1/debian, 2.png", "64"),
                                    {0, 0, "Primary Table (#0) at sector 0, 1 sectors", "",
                                     explainKind::partitionTable, "", ""},
                                    {1, 2047, "", "", explainKind::unpartitioned, "", ""}};
  ASSERT_EQ(writeExplanations(out, lines), std::nullopt);
  // Every line ends in \r\n, the last one too. Quotes appear just around fields that hold a comma:
  // the path with ", 2.png" gets them, "partition table" with its space does not, and an empty
  // field leaves nothing between its commas.
  EXPECT_EQ(out.data(),
            "startLba,endLba,partition,fstype,kind,path,inode\r\n"
            "65536,65543,\"NTFS / exFAT (0x07) at sector 2048, 100352 sectors\",ntfs,content,"
            "\"/pic1/debian, 2.png\",64\r\n"
            "0,0,\"Primary Table (#0) at sector 0, 1 sectors\",,partition table,,\r\n"
            "1,2047,,,unpartitioned,,\r\n");
}

// Names and partition names from the evidence: each line keeps to one
// line, names its own file (a lone CR is not left out, which made "/a\rb"
// read "/ab"), carries no control byte and starts no formula.
TEST(ExplainedFile, FieldsFromTheEvidenceAreEscapedAndInert) {
  struct row {
    explanation line;
    std::string written;
  };
  const std::vector<row> rows = {
      {{1, 1, kNtfs, "ntfs", explainKind::content, "/a\rb", "21"},
       "1,1,\"NTFS / exFAT (0x07) at sector 2048, 100352 sectors\",ntfs,content,/a\\rb,21\r\n"},
      {{2, 2, "", "", explainKind::content, "/ab", "22"}, "2,2,,,content,/ab,22\r\n"},
      {{3, 3, "", "", explainKind::content, "/c\r\nd,e\tf\x1b[2J\x7f", "23"},
       "3,3,,,content,\"/c\\r\\nd,e\\tf\\x1B[2J\\x7F\",23\r\n"},
      {{4, 4, "", "", explainKind::content, "/bad\xff\\", "24"}, "4,4,,,content,/bad\\xFF\\\\,24\r\n"},
      {{5, 5, "=HYPERLINK(\"x\") at sector 2048, 8192 sectors", "", explainKind::unreadable, "", ""},
       "5,5,\"'=HYPERLINK(\"\"x\"\") at sector 2048, 8192 sectors\",,unreadable,,\r\n"},
      {{6, 6, "+p\x1b", "", explainKind::unreadable, "", ""}, "6,6,'+p\\x1B,,unreadable,,\r\n"},
      {{7, 7, "-p", "", explainKind::unreadable, "", ""}, "7,7,'-p,,unreadable,,\r\n"},
      {{8, 8, "@p", "", explainKind::unreadable, "", ""}, "8,8,'@p,,unreadable,,\r\n"},
      {{9, 9, "'p", "", explainKind::unreadable, "", ""}, "9,9,''p,,unreadable,,\r\n"},
  };
  for (const row& r : rows) {
    fakeOutput out;
    ASSERT_EQ(writeExplanations(out, {r.line}), std::nullopt);
    EXPECT_EQ(out.data(), "startLba,endLba,partition,fstype,kind,path,inode\r\n" + r.written) << r.line.path;
  }
}

// The text of the failed output has to come back unchanged, with nothing put before or after it.
TEST(ExplainedFile, AWriteFailureIsReturned) {
  fakeOutput out;
  out.failAt(0, "write Explained-x.csv: No space left on device");
  EXPECT_EQ(writeExplanations(out, {line(1, 2, explainKind::unallocated)}),
            "write Explained-x.csv: No space left on device");
}

struct summaryCase {
  const char* name;
  std::vector<explanation> lines;
  std::string summary;
  // Stands last so that rows can omit it; the final case overrides it to show that the label is
  // copied into the sentence.
  const char* label = "Changed ranges";
};

class ExplainedSummary : public ::testing::TestWithParam<summaryCase> {};

// Two rows for /a with inode 5 make 1 file, while two structure rows make 2 structures even though
// one of them has a path. The file count is printed even at zero; the other kinds appear only when
// present.
TEST_P(ExplainedSummary, CountsFilesOnceAndOtherKindsByLine) {
  EXPECT_EQ(explanationSummary(GetParam().lines, GetParam().label, "Explained-Diffs-x.csv"), GetParam().summary);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExplainedSummary,
    ::testing::Values(
        summaryCase{"Nothing", {}, "Changed ranges explained: 0 files; see Explained-Diffs-x.csv"},
        summaryCase{"OneFileTwice",
                    {line(1, 2, explainKind::content, "/a", "5"), line(9, 9, explainKind::metadata, "/a", "5")},
                    "Changed ranges explained: 1 file; see Explained-Diffs-x.csv"},
        summaryCase{"IssueExample",
                    {line(1, 2, explainKind::content, "/a", "5"), line(3, 4, explainKind::slack, "/b", "6"),
                     line(5, 6, explainKind::metadata, "/c", "7"), line(7, 8, explainKind::unallocated)},
                    "Changed ranges explained: 3 files, 1 unallocated; see Explained-Diffs-x.csv"},
        summaryCase{"EveryKind",
                    {line(1, 2, explainKind::structure, "/$MFT", "0"), line(3, 4, explainKind::structure),
                     {0, 0, "t", "", explainKind::partitionTable, "", ""},
                     {5, 6, "", "", explainKind::unpartitioned, "", ""},
                     {7, 8, "p", "", explainKind::unreadable, "", ""}},
                    "Changed ranges explained: 0 files, 2 file system structures, 1 partition table, 1 outside "
                    "partitions, 1 unreadable; see Explained-Diffs-x.csv"},
        summaryCase{"CalcsUnreadableRanges",
                    {line(1, 2, explainKind::content, "/a", "5"), line(3, 3, explainKind::unallocated)},
                    "Unreadable ranges explained: 1 file, 1 unallocated; see Explained-Diffs-x.csv",
                    "Unreadable ranges"}),
    [](const ::testing::TestParamInfo<summaryCase>& info) { return std::string(info.param.name); });

}  // namespace
