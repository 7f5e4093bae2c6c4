#include "results/csv_reader.h"

#include <gtest/gtest.h>

#include "testing/fake_input.h"

namespace {

// Every outcome of reading the input to its end, one text each: the fields
// joined with "|", "ERR " and the error text, or "EOF".
std::vector<std::string> readAll(const std::string& input, size_t maxRead) {
  fakeInput in("hashes.csv", input);
  if (maxRead != SIZE_MAX) in.readsAtMost(static_cast<int64_t>(maxRead));
  csvReader r(in);
  std::vector<std::string> outcomes;
  for (int i = 0; i < 10000; i++) {  // bounded: a reader that never ends fails
    csvRecord rec = r.read();
    if (rec.eof) break;
    if (rec.err) {
      outcomes.push_back("ERR " + *rec.err);
      continue;
    }
    std::string joined;
    for (size_t f = 0; f < rec.fields.size(); f++) joined += (f ? "|" : "") + rec.fields[f];
    outcomes.push_back(joined);
  }
  outcomes.push_back("EOF");
  return outcomes;
}

struct readCase {
  const char* name;
  std::string input;
  std::vector<std::string> outcomes;
};

void PrintTo(const readCase& c, std::ostream* os) { *os << c.name; }

const std::string kBare = "bare \" in non-quoted-field";
const std::string kExtraneous = "extraneous \" in field";
const std::string kFieldCount = "wrong number of fields in line";

const readCase kReadCases[] = {
    {"CrLfLines", "ab,1,2\r\ncd,3,4\r\n", {"ab|1|2", "cd|3|4", "EOF"}},
    {"LfLines", "ab,1,2\ncd,3,4\n", {"ab|1|2", "cd|3|4", "EOF"}},
    {"LastLineWithoutLineEnd", "ab,1,2\r\ncd,3,4", {"ab|1|2", "cd|3|4", "EOF"}},
    {"EmptyInput", "", {"EOF"}},
    {"EmptyLinesSkipped", "\r\n\nab,1,2\r\n\r\n\ncd,3,4\n\n", {"ab|1|2", "cd|3|4", "EOF"}},
    {"SkippedLinesAreCounted", "\n\r\nab,1\n", {"ERR line 3, column 0: " + kFieldCount, "EOF"}},
    {"TooFewFields", "ab,0\r\ncd,3,4\r\n",
     {"ERR line 1, column 0: " + kFieldCount, "cd|3|4", "EOF"}},
    {"TooManyFields", "a,b,c,d\r\n", {"ERR line 1, column 0: " + kFieldCount, "EOF"}},
    {"OneField", "abc\r\n", {"ERR line 1, column 0: " + kFieldCount, "EOF"}},
    {"EmptyFields", ",,\r\n", {"||", "EOF"}},
    {"TrailingEmptyFieldAtLineEnd", "a,b,\r\n", {"a|b|", "EOF"}},
    {"TrailingEmptyFieldAtInputEnd", "a,b,", {"a|b|", "EOF"}},
    {"LeadingSpacesKept", " a, 1 ,\t2", {" a| 1 |\t2", "EOF"}},
    {"QuotedLikeUnquoted", "\"ab\",\"1\",\"2\"\r\n", {"ab|1|2", "EOF"}},
    {"QuotedAtInputEnd", "ab,1,\"2\"", {"ab|1|2", "EOF"}},
    {"QuotedEmpty", "\"\",1,2\r\n", {"|1|2", "EOF"}},
    {"QuotedCommaAndDoubledQuote", "\"a,\"\"b\"\"\",1,2\n", {"a,\"b\"|1|2", "EOF"}},
    {"QuotedFieldSpansTwoLines", "\"a\r\nb\",1,2\r\nab,0\r\n",
     {"a\nb|1|2", "ERR line 3, column 0: " + kFieldCount, "EOF"}},
    {"ColumnCountsFromLastLfInsideQuotes", "\"a\nbc\"x,1,2\n",
     {"ERR line 2, column 2: " + kExtraneous, "|1|2", "EOF"}},
    {"BareQuote", "a\"bc,1,2\r\n", {"ERR line 1, column 1: " + kBare, "bc|1|2", "EOF"}},
    {"BareQuoteNextRecordOnNextLineCount", "a\"bc,1\r\n",
     {"ERR line 1, column 1: " + kBare, "ERR line 2, column 0: " + kFieldCount, "EOF"}},
    {"BareQuoteInLaterField", "ab,1\"x,2,3\n", {"ERR line 1, column 4: " + kBare, "x|2|3", "EOF"}},
    {"QuoteAfterLeadingSpaceIsBare", " \"ab\",1,2\n",
     {"ERR line 1, column 1: " + kBare, "ERR line 2, column 2: " + kBare, "|1|2", "EOF"}},
    {"ExtraneousQuote", "\"ab\"c,1,2\r\n", {"ERR line 1, column 3: " + kExtraneous, "|1|2", "EOF"}},
    {"QuoteThenLoneCr", "\"ab\"\r,1,2\r\n", {"ERR line 1, column 3: " + kExtraneous, "|1|2", "EOF"}},
    {"InputEndsInsideQuotes", "ab,1,\"2", {"ERR line 1, column 7: " + kExtraneous, "EOF"}},
    {"InputEndsAfterLfInsideQuotes", "\"ab\n", {"ERR line 2, column 0: " + kExtraneous, "EOF"}},
    {"LoneCrIsOrdinary", "a\rb,1,2\r\n", {"a\rb|1|2", "EOF"}},
    {"CrBeforeCrLf", "ab,1,2\r\r\n", {"ab|1|2\r", "EOF"}},
    {"CrAtInputEnd", "ab,1,2\r", {"ab|1|2\r", "EOF"}},
    {"CrLfInsideQuotesReadsAsLf", "\"a\r\n\rb\",1,2", {"a\n\rb|1|2", "EOF"}},
    {"ByteOrderMarkSkippedAtTheStart", "\xEF\xBB\xBF" "ab,1,2\r\n", {"ab|1|2", "EOF"}},
    {"ByteOrderMarkLaterIsACharacter", "ab,1,2\n\xEF\xBB\xBF" "cd,3,4\n",
     {"ab|1|2", "\xEF\xBB\xBF" "cd|3|4", "EOF"}},
    {"MultiByteCharacters", "\xC3\xA9,\xE2\x82\xAC,\xF0\x9F\x98\x80\n",
     {"\xC3\xA9|\xE2\x82\xAC|\xF0\x9F\x98\x80", "EOF"}},
    {"ColumnsCountCharacters", "\xC3\xA9\xE2\x82\xAC\"x,1,2\n",
     {"ERR line 1, column 2: " + kBare, "x|1|2", "EOF"}},
    {"InvalidBytesReadAsReplacementCharacter", "\xFF" "a\xC0\x80,1,2\n",
     {"\xEF\xBF\xBD" "a\xEF\xBF\xBD\xEF\xBF\xBD|1|2", "EOF"}},
    {"TruncatedSequenceCountsOneColumnPerByte", "\xE2\x82\"x,1,2\n",
     {"ERR line 1, column 2: " + kBare, "x|1|2", "EOF"}},
    {"TruncatedSequenceAtInputEnd", "a,1,2\xE2\x82",
     {"a|1|2\xEF\xBF\xBD\xEF\xBF\xBD", "EOF"}},
    {"SurrogateIsInvalid", "\xED\xA0\x80,1,2",
     {"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD|1|2", "EOF"}},
};

// Every case is read in one piece and in reads of 1 and 3 bytes, so that
// characters, CR LF and quotes also arrive split between reads.
class CsvReaderLines : public ::testing::TestWithParam<std::tuple<readCase, size_t>> {};

TEST_P(CsvReaderLines, ReadsRecordsAndErrors) {
  const auto& [c, maxRead] = GetParam();
  EXPECT_EQ(readAll(c.input, maxRead), c.outcomes);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CsvReaderLines,
    ::testing::Combine(::testing::ValuesIn(kReadCases), ::testing::Values(SIZE_MAX, 1, 3)),
    [](const auto& info) {
      size_t maxRead = std::get<1>(info.param);
      return std::string(std::get<0>(info.param).name) + "_" +
             (maxRead == SIZE_MAX ? std::string("Whole") : std::to_string(maxRead));
    });

TEST(CsvReader, EndOfInputIsReportedAgain) {
  fakeInput in("hashes.csv", "ab,1,2");
  csvReader r(in);
  EXPECT_FALSE(r.read().eof);
  EXPECT_TRUE(r.read().eof);
  csvRecord again = r.read();
  EXPECT_TRUE(again.eof);
  EXPECT_EQ(again.err, std::nullopt);
}

// Lines that cross the 4096-byte buffer at every kind of place: inside a
// field, inside a multi-byte character, between CR and LF.
TEST(CsvReader, RecordsSpanBufferRefills) {
  std::string input = std::string(4095, 'x') + "\xC3\xA9,1,2\r\n";  // é at 4095..4096
  std::vector<std::string> expected = {std::string(4095, 'x') + "\xC3\xA9|1|2"};
  // The first refill splits the é; the buffer after it ends between CR and LF.
  std::string pad(8192 - input.size() - 5 - 1, 'y');
  input += pad + ",3,4\r\n";
  expected.push_back(pad + "|3|4");
  for (int i = 0; input.size() < 20000; i++) {
    std::string line = "\"q" + std::to_string(i) + "\"\"\n\",\xE2\x82\xAC" + std::to_string(i) + ",5\r\n";
    input += line;
    expected.push_back("q" + std::to_string(i) + "\"\n|\xE2\x82\xAC" + std::to_string(i) + "|5");
  }
  expected.push_back("EOF");
  ASSERT_EQ(input.substr(8190, 2), "\r\n");
  fakeInput in("hashes.csv", input);
  std::vector<std::string> got = readAll(input, SIZE_MAX);
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); i++) EXPECT_EQ(got[i], expected[i]) << "record " << i;
  csvReader r(in);
  while (!r.read().eof) {
  }
  for (const readCall& call : in.reads()) EXPECT_LE(call.offered, 4096);
}

TEST(CsvReader, ReadFailureIsPassedOnWithItsOwnText) {
  fakeInput in("hashes.csv", "ab,1,2\r\ncd,3,4\r\nef,5,6\r\n");
  in.shortReadAt(10).errorAt(10, "read hashes.csv: Input/output error");
  csvReader r(in);
  EXPECT_EQ(r.read().fields, (std::vector<std::string>{"ab", "1", "2"}));
  csvRecord failed = r.read();
  EXPECT_FALSE(failed.eof);
  EXPECT_EQ(failed.err, "read hashes.csv: Input/output error");
  EXPECT_TRUE(failed.readFailed);
  EXPECT_FALSE(failed.unreadable);
  // The rest of the broken line, ",3,4", must not read as a record of its
  // own: reading goes on at the next line.
  EXPECT_EQ(r.read().fields, (std::vector<std::string>{"ef", "5", "6"}));
  EXPECT_TRUE(r.read().eof);
}

// Where a read fails, the line being read is the unusable one: one error
// for it, whatever place in the line, and nothing of it read as a record.
TEST(CsvReader, ReadFailureGivesOneErrorForItsLine) {
  const std::string input = "ab,1,2\n\"x\ny\",3,\"4\"\ncd,5,6\nab,0\n";
  for (int64_t at = 7; at < 19; at++) {  // every byte of the quoted record
    fakeInput in("hashes.csv", input);
    in.readsAtMost(3).shortReadAt(at).errorAt(at, "read failed");
    std::vector<std::string> got;
    csvReader r(in);
    for (csvRecord rec = r.read(); !rec.eof; rec = r.read()) {
      std::string joined;
      for (const std::string& f : rec.fields) joined += f + "|";
      got.push_back(rec.err ? "ERR " + *rec.err : joined);
    }
    EXPECT_EQ(got, (std::vector<std::string>{"ab|1|2|", "ERR read failed", "cd|5|6|",
                                             "ERR line 5, column 0: " + kFieldCount}))
        << "failure at " << at;
  }
}

TEST(CsvReader, PersistentReadFailureGivesUpAfterSixteenInARow) {
  fakeInput in("hashes.csv", "ab,1,2\ncd,3,4\n");
  in.shortReadAt(9).errorAt(9, "read hashes.csv: Input/output error", 1000);
  csvReader r(in);
  EXPECT_EQ(r.read().fields, (std::vector<std::string>{"ab", "1", "2"}));
  size_t readsBefore = in.reads().size();
  csvRecord failed = r.read();
  EXPECT_EQ(failed.err, "read hashes.csv: Input/output error");
  EXPECT_TRUE(failed.unreadable);
  EXPECT_EQ(in.reads().size() - readsBefore, static_cast<size_t>(csvReader::kMaxFailedReadsInARow));
}

// The limit counts characters; the line end is not one of them. Longer
// records are skipped to their line end, quotes honoured, without being kept.
TEST(CsvReader, OverlongRecordIsOneErrorAndTheNextLineReadsAsUsual) {
  const std::string atLimit = std::string(65532, 'x') + ",1,2";
  const std::string tooLong = "\"" + std::string(70000, 'a') + ",\n" + std::string(70000, 'a') + "\",1,2";
  const std::string commas(1 << 20, ',');
  std::vector<std::string> got =
      readAll(atLimit + "\n" + "x" + atLimit + "\n" + tooLong + "\nab,1,2\n" + commas + "\nab,0", 4096);
  EXPECT_EQ(got, (std::vector<std::string>{
                     std::string(65532, 'x') + "|1|2",
                     "ERR line 2, column 65537: record longer than 65536 characters",
                     "ERR line 3, column 65537: record longer than 65536 characters",
                     "ab|1|2",
                     "ERR line 6, column 65537: record longer than 65536 characters",
                     "ERR line 7, column 0: " + kFieldCount,
                     "EOF",
                 }));
}

TEST(CsvReader, FormatErrorsAreNoReadFailures) {
  fakeInput in("hashes.csv", "ab,1\r\na\"b,1,2\r\n");
  csvReader r(in);
  csvRecord fields = r.read();
  EXPECT_TRUE(fields.err.has_value());
  EXPECT_FALSE(fields.readFailed);
  csvRecord quote = r.read();
  EXPECT_TRUE(quote.err.has_value());
  EXPECT_FALSE(quote.readFailed);
}

}  // namespace

namespace {

// A hash file saved as UTF-16 (PowerShell 5.1's Out-File and ">") is
// refused at once, with the way to save it instead; a cut-off UTF-8 byte
// order mark is no mark.
TEST(CsvReader, Utf16IsRefused) {
  for (size_t maxRead : {SIZE_MAX, size_t{1}, size_t{2}}) {
    SCOPED_TRACE("reads of " + std::to_string(maxRead));
    for (std::string utf16 : {std::string("\xFF\xFE" "a\0,\0", 6), std::string("\xFE\xFF\0a\0,", 6),
                              std::string("a\0,\0", 4), std::string("\0a\0,", 4)}) {
      std::vector<std::string> got = readAll(utf16, maxRead);
      ASSERT_FALSE(got.empty());
      EXPECT_EQ(got[0],
                "ERR hashes.csv: the file is UTF-16 text; save it as ASCII or UTF-8, e.g. in "
                "PowerShell with Set-Content -Encoding ascii or Out-File -Encoding ascii");
    }
  }
  EXPECT_EQ(readAll("\xEF\xBB", SIZE_MAX),
            (std::vector<std::string>{"ERR line 1, column 0: " + kFieldCount, "EOF"}));
}

}  // namespace
