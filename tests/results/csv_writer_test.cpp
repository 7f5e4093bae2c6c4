/*
 * Checks which bytes csvWriter produces for a record and when they reach the output beneath it.
 * The field table and the join test go through written(), which writes one record, flushes and
 * hands back the bytes, while the buffering and failure tests drive the writer directly. Records
 * collect in a buffer that is passed on when 4096 bytes are full or on flush, so a small record
 * stays invisible to the fakeOutput until then. A failure met in a flush is picked up afterwards
 * with error().
 */
#include "results/csv_writer.h"

#include <gtest/gtest.h>

#include "testing/fake_output.h"

namespace {

// error() is asked only after the flush, because write() can return nullopt while the record is
// still in the buffer.
std::string written(const std::vector<std::string>& record) {
  fakeOutput out;
  csvWriter w(out);
  EXPECT_EQ(w.write(record), std::nullopt);
  w.flush();
  EXPECT_EQ(w.error(), std::nullopt);
  return out.data();
}

struct fieldCase {
  const char* name;
  std::string field;
  std::string line;  // the record of this one field as written
};

class CsvWriterField : public ::testing::TestWithParam<fieldCase> {};

TEST_P(CsvWriterField, IsQuotedOnlyWhereNeeded) {
  EXPECT_EQ(written({GetParam().field}), GetParam().line);
}

// Quoting is decided by the field as given: a\rb loses its CR and is still quoted. White space
// forces quotes only at the start of a field. Literals such as "\xC2\x85" "a" are split because a
// hex escape swallows all hex digits after it, and a is one.
INSTANTIATE_TEST_SUITE_P(
    QuotingRule, CsvWriterField,
    ::testing::Values(
        fieldCase{"Empty", "", "\r\n"},
        fieldCase{"Plain", "abc123", "abc123\r\n"},
        fieldCase{"BackslashDot", "\\.", "\"\\.\"\r\n"},
        fieldCase{"BackslashDotWithMore", "\\.x", "\\.x\r\n"},
        fieldCase{"Comma", "a,b", "\"a,b\"\r\n"},
        fieldCase{"QuoteDoubled", "a\"b", "\"a\"\"b\"\r\n"},
        fieldCase{"CrLeftOut", "a\rb", "\"ab\"\r\n"},
        fieldCase{"LfAsCrLf", "a\nb", "\"a\r\nb\"\r\n"},
        fieldCase{"CrLfStaysCrLf", "a\r\nb", "\"a\r\nb\"\r\n"},
        fieldCase{"LeadingSpace", " a", "\" a\"\r\n"},
        fieldCase{"LeadingTab", "\ta", "\"\ta\"\r\n"},
        fieldCase{"LeadingVerticalTab", "\va", "\"\va\"\r\n"},
        fieldCase{"LeadingNel", "\xC2\x85" "a", "\"\xC2\x85" "a\"\r\n"},
        fieldCase{"LeadingNoBreakSpace", "\xC2\xA0" "a", "\"\xC2\xA0" "a\"\r\n"},
        fieldCase{"LeadingEnQuad", "\xE2\x80\x80" "a", "\"\xE2\x80\x80" "a\"\r\n"},
        fieldCase{"LeadingIdeographicSpace", "\xE3\x80\x80" "a", "\"\xE3\x80\x80" "a\"\r\n"},
        fieldCase{"LeadingZeroWidthSpaceIsNoWhiteSpace", "\xE2\x80\x8B" "a", "\xE2\x80\x8B" "a\r\n"},
        fieldCase{"LeadingMongolianVowelSeparatorIsNoWhiteSpace", "\xE1\xA0\x8E" "a",
                  "\xE1\xA0\x8E" "a\r\n"},
        fieldCase{"InvalidByteA0IsNoSpace", "\xA0" "a", "\xA0" "a\r\n"},
        fieldCase{"SpaceInsideUnquoted", "a b", "a b\r\n"},
        fieldCase{"TrailingSpaceUnquoted", "a ", "a \r\n"},
        fieldCase{"NonLeadingNoBreakSpaceUnquoted", "a\xC2\xA0", "a\xC2\xA0\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CsvWriter, JoinsFieldsWithCommaAndEndsWithCrLf) {
  EXPECT_EQ(written({"ab", " c", "", "d,e"}), "ab,\" c\",,\"d,e\"\r\n");
}

TEST(CsvWriter, KeepsSmallRecordsUntilFlush) {
  fakeOutput out;
  csvWriter w(out);
  ASSERT_EQ(w.write({"a", "1", "2"}), std::nullopt);
  ASSERT_EQ(w.write({"b", "3", "4"}), std::nullopt);
  EXPECT_TRUE(out.writeSizes().empty());
  w.flush();
  // Two records of 7 bytes, five characters plus CR LF, leave in a single write.
  EXPECT_EQ(out.writeSizes(), std::vector<size_t>{14});
  EXPECT_EQ(out.data(), "a,1,2\r\nb,3,4\r\n");
  w.flush();  // nothing buffered: no empty write
  EXPECT_EQ(out.writeSizes().size(), 1u);
}

TEST(CsvWriter, WritesOutFullBuffersDuringWrite) {
  fakeOutput out;
  csvWriter w(out);
  std::string big(10000, 'x');
  ASSERT_EQ(w.write({big}), std::nullopt);
  // The 10000 bytes fill the buffer twice; the remaining 1808 and the CR LF wait for the flush as
  // 1810 bytes.
  EXPECT_EQ(out.writeSizes(), (std::vector<size_t>{4096, 4096}));
  w.flush();
  EXPECT_EQ(out.writeSizes(), (std::vector<size_t>{4096, 4096, 10002 - 8192}));
  EXPECT_EQ(out.data(), big + "\r\n");
}

TEST(CsvWriter, FlushFailureIsKeptForError) {
  fakeOutput out;
  out.failAt(0, "write out.csv: No space left on device");
  csvWriter w(out);
  ASSERT_EQ(w.write({"a", "1", "2"}), std::nullopt);
  w.flush();
  EXPECT_EQ(w.error(), "write out.csv: No space left on device");
}

TEST(CsvWriter, FailureSticksAndNothingMoreIsWritten) {
  fakeOutput out;
  // The first record takes bytes 0 to 6, so its flush succeeds and the failure meets the second
  // record.
  out.failAt(7, "write out.csv: Input/output error");
  csvWriter w(out);
  w.write({"a", "1", "2"});
  w.flush();
  w.write({"b", "3", "4"});
  w.flush();
  EXPECT_EQ(w.error(), "write out.csv: Input/output error");
  EXPECT_EQ(w.write({"c", "5", "6"}), "write out.csv: Input/output error");
  w.flush();
  // One entry is the first record and one the failed attempt; calls after the failure no longer
  // reach the output.
  EXPECT_EQ(out.writeSizes().size(), 2u);
  EXPECT_EQ(out.data(), "a,1,2\r\n");
}

TEST(CsvWriter, FailureOfAFullBufferComesBackFromWrite) {
  fakeOutput out;
  out.failAt(0, "write out.csv: No space left on device");
  csvWriter w(out);
  // 5000 bytes exceed the buffer, so the output is called inside write() and the failure needs no
  // flush to show.
  EXPECT_EQ(w.write({std::string(5000, 'x')}), "write out.csv: No space left on device");
}

}  // namespace
