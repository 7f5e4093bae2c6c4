#include "results/segment_line.h"

#include <gtest/gtest.h>

#include <limits>

#include "results/hex.h"
#include "testing/fake_input.h"
#include "testing/fake_output.h"

namespace {

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

struct sectorCase {
  int64_t start, length, startLba, endLba;
};

class BytesToSectors : public ::testing::TestWithParam<sectorCase> {};

TEST_P(BytesToSectors, PartialLastSectorCountsAsWhole) {
  const sectorCase& c = GetParam();
  sectorRange r = bytesToSectors(c.start, c.length);
  EXPECT_EQ(r.startLba, c.startLba);
  EXPECT_EQ(r.endLba, c.endLba);
}

// The end is the last sector included, so a length is rounded up to sectors and one is taken off:
// 902848 bytes are 1763 sectors and 192 bytes, counted as 1764, and 4096 + 1764 - 1 = 5859. Length
// 0 therefore ends one before its start. The kMax row also rules out adding 511 to the length
// before dividing, which would overflow int64_t.
INSTANTIATE_TEST_SUITE_P(
    Table, BytesToSectors,
    ::testing::Values(sectorCase{0, 2097152, 0, 4095}, sectorCase{2097152, 902848, 4096, 5859},
                      sectorCase{0, 1, 0, 0}, sectorCase{1024, 512, 2, 2}, sectorCase{0, 0, 0, -1},
                      sectorCase{512, 513, 1, 2}, sectorCase{-1024, 512, -2, -2},
                      // Exact in integers; a double quotient would round these.
                      sectorCase{0, (int64_t{1} << 62) + 1, 0, int64_t{1} << 53},
                      sectorCase{512 * ((int64_t{1} << 53) + 1), 512, (int64_t{1} << 53) + 1,
                                 (int64_t{1} << 53) + 1},
                      sectorCase{0, kMax, 0, kMax / 512}));

// A range on the sector grid gives what bytesToSectors gives; one off it
// every sector any of its bytes lies in.
class TouchedSectors : public ::testing::TestWithParam<sectorCase> {};

TEST_P(TouchedSectors, FromTheFirstBytesSectorToTheLastBytes) {
  const sectorCase& c = GetParam();
  sectorRange r = touchedSectors(c.start, c.length);
  EXPECT_EQ(r.startLba, c.startLba) << c.start << "+" << c.length;
  EXPECT_EQ(r.endLba, c.endLba) << c.start << "+" << c.length;
}

INSTANTIATE_TEST_SUITE_P(
    Table, TouchedSectors,
    ::testing::Values(sectorCase{0, 2097152, 0, 4095}, sectorCase{2097152, 902848, 4096, 5859},
                      sectorCase{0, 0, 0, -1}, sectorCase{1024, 512, 2, 2},
                      sectorCase{5000000, 1000000, 9765, 11718}, sectorCase{4000000, 1000000, 7812, 9765},
                      sectorCase{1000, 24, 1, 1}, sectorCase{1000, 25, 1, 2}, sectorCase{511, 1, 0, 0},
                      sectorCase{511, 2, 0, 1}, sectorCase{100, 0, 0, 0}));

// Negative starts follow the same rule: -1024 is a multiple of 512 and passes, -5 is not.
TEST(SegmentLine, UnalignedStartIsAnError) {
  EXPECT_EQ(checkSectorAligned(1000), "segment start is not sector aligned. start=1000");
  EXPECT_EQ(checkSectorAligned(-5), "segment start is not sector aligned. start=-5");
  EXPECT_EQ(checkSectorAligned(-1024), std::nullopt);
  EXPECT_EQ(checkSectorAligned(2097152), std::nullopt);
}

TEST(SegmentLine, UnalignedSegmentIsNotWritten) {
  fakeOutput out;
  csvWriter w(out);
  EXPECT_EQ(writeSegmentLine(w, segment{513, 512, {0xab}, {}}), "segment start is not sector aligned. start=513");
  EXPECT_EQ(out.data(), "");
}

// Steps of 7 from 0xF0 wrap in the cast to a byte: f0, f7, fe, then 0x105 becomes 05. The digests
// thus contain high bytes as well as bytes that need a leading zero in hex.
std::vector<uint8_t> countingBytes(size_t n) {
  std::vector<uint8_t> bytes(n);
  for (size_t i = 0; i < n; i++) bytes[i] = static_cast<uint8_t>(0xF0 + i * 7);
  return bytes;
}

TEST(SegmentLine, FieldsAreLowercaseHexAndSectors) {
  std::vector<uint8_t> md5 = countingBytes(16);
  auto fields = ToStringSlice(segment{0, 2097152, md5, {}});
  ASSERT_EQ(fields.size(), 3u);
  EXPECT_EQ(fields[0], "f0f7fe050c131a21282f363d444b5259");
  EXPECT_EQ(fields[1], "0");
  EXPECT_EQ(fields[2], "4095");
  auto sha512 = ToStringSlice(segment{2097152, 902848, countingBytes(64), {}});
  EXPECT_EQ(sha512[0].size(), 128u);
  EXPECT_EQ(sha512[0], hexEncode(countingBytes(64)));
  EXPECT_EQ(sha512[0].find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ((std::vector<std::string>{sha512[1], sha512[2]}),
            (std::vector<std::string>{"4096", "5859"}));
  // An empty digest and a zero length are still formatted; the end of -1 is what bytesToSectors
  // gives for them.
  EXPECT_EQ(ToStringSlice(segment{0, 0, {}, {}}),
            (std::vector<std::string>{"", "0", "-1"}));
}

TEST(SegmentLine, EveryLineReachesTheFileWhenWritten) {
  fakeOutput out;
  csvWriter w(out);
  std::vector<uint8_t> md5 = countingBytes(16);
  writeSegmentLine(w, segment{0, 2097152, md5, {}});
  EXPECT_EQ(out.data(), "f0f7fe050c131a21282f363d444b5259,0,4095\r\n");
  writeSegmentLine(w, segment{2097152, 902848, md5, {}});
  EXPECT_EQ(out.data(),
            "f0f7fe050c131a21282f363d444b5259,0,4095\r\n"
            "f0f7fe050c131a21282f363d444b5259,4096,5859\r\n");
  EXPECT_EQ(out.writeSizes().size(), 2u);
}

TEST(SegmentLine, WriteFailureComesBackAsAValue) {
  fakeOutput out;
  // The first line fills 8 bytes, so offset 12 lies inside the second one: its first 4 bytes,
  // cd,1, stay in the file although the call reports a failure.
  out.failAt(12, "write Hashes-x-md5.csv: No space left on device");
  csvWriter w(out);
  EXPECT_EQ(writeSegmentLine(w, segment{0, 512, {0xab}, {}}), std::nullopt);
  EXPECT_EQ(writeSegmentLine(w, segment{512, 512, {0xcd}, {}}),
            Error("write Hashes-x-md5.csv: No space left on device"));
  EXPECT_EQ(out.data(), "ab,0,0\r\ncd,1") << "the file as the failed write left it";
}

// The digest and sectors are checked for failing lines too, since readSegmentLine fills in what it
// could parse beside the error.
struct lineCase {
  const char* name;
  std::string input;
  std::string hash;  // hex of the digest returned
  int64_t startLba, endLba;
  std::optional<std::string> err;
};

// A line with three fields but a bad value has as its error the fields joined by commas, without
// their quotes. The other fields keep their values: ab, 5,6 gives start 0 and end 6. A number that
// cannot be parsed becomes 0, but one out of range becomes the nearest limit, kMin or kMax. With a
// wrong field count nothing is parsed and the error is a message with the position.
const lineCase kLineCases[] = {
    {"UpperCaseDigest", "ABCDEF,0,0\r\n", "abcdef", 0, 0, std::nullopt},
    {"PlusSign", "abcdef,+1,2\r\n", "abcdef", 1, 2, std::nullopt},
    {"EmptyDigest", ",0,0\r\n", "", 0, 0, std::nullopt},
    {"OddDigits", "abc,0,0\r\n", "", 0, 0, "abc,0,0"},
    {"EndBelowStart", "ab,5,4\r\n", "ab", 5, 4, "ab,5,4"},
    {"NumberWithBlank", "ab, 5,6\r\n", "ab", 0, 6, "ab, 5,6"},
    {"OutOfRange", "ab,0,99999999999999999999\r\n", "ab", 0, kMax,
     "ab,0,99999999999999999999"},
    {"FieldCount", "ab,0\r\n", "", 0, 0, "line 1, column 0: wrong number of fields in line"},
    {"QuotedFields", "\"ab\",\"1\",\"2\"\r\n", "ab", 1, 2, std::nullopt},
    {"MixedCaseDigest", "aBcD,7,7\r\n", "abcd", 7, 7, std::nullopt},
    {"NoHexDigit", "xy,0,0\r\n", "", 0, 0, "xy,0,0"},
    {"LeadingZerosAndMinusZero", "ab,-0,0009\r\n", "ab", 0, 9, std::nullopt},
    {"NegativeSectors", "ab,-3,-1\r\n", "ab", -3, -1, std::nullopt},
    {"SignOnly", "ab,+,1\r\n", "ab", 0, 1, "ab,+,1"},
    {"EmptyNumber", "ab,,1\r\n", "ab", 0, 1, "ab,,1"},
    {"HexNumber", "ab,0x1,2\r\n", "ab", 0, 2, "ab,0x1,2"},
    {"TrailingGarbage", "ab,1,2x\r\n", "ab", 1, 0, "ab,1,2x"},
    {"Limits", "ab,-9223372036854775808,9223372036854775807\r\n", "ab", kMin, kMax,
     std::nullopt},
    {"BelowMinimum", "ab,-9223372036854775809,0\r\n", "ab", kMin, 0,
     "ab,-9223372036854775809,0"},
    {"AboveMaximumByOne", "ab,0,9223372036854775808\r\n", "ab", 0, kMax,
     "ab,0,9223372036854775808"},
    {"ErrorTextIsUnquotedFields", "\"a,b\",1,2\r\n", "", 1, 2, "a,b,1,2"},
    {"ByteOrderMarkIsSkipped", "\xEF\xBB\xBF" "ab,1,2\r\n", "ab", 1, 2, std::nullopt},
};

class ReadSegmentLine : public ::testing::TestWithParam<lineCase> {};

TEST_P(ReadSegmentLine, GivesSectorsDigestOrError) {
  const lineCase& c = GetParam();
  fakeInput in("hashes.csv", c.input);
  csvReader r(in);
  segmentLine line = readSegmentLine(r);
  EXPECT_FALSE(line.eof);
  EXPECT_EQ(hexEncode(line.hash), c.hash);
  EXPECT_EQ(line.startLba, c.startLba);
  EXPECT_EQ(line.endLba, c.endLba);
  EXPECT_EQ(line.err, c.err);
  // One input line gives exactly one result here, whether it was usable or not.
  EXPECT_TRUE(readSegmentLine(r).eof);
}

INSTANTIATE_TEST_SUITE_P(Table, ReadSegmentLine, ::testing::ValuesIn(kLineCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct readOutcome {
  std::string hash;
  int64_t startLba, endLba;
  std::optional<std::string> err;
  // Lets EXPECT_EQ compare whole vectors of outcomes.
  bool operator==(const readOutcome&) const = default;
};

// GoogleTest finds this overload by argument-dependent lookup and uses it when a comparison fails;
// a dash stands for no error.
void PrintTo(const readOutcome& o, std::ostream* os) {
  *os << "{" << o.hash << "," << o.startLba << "," << o.endLba << "," << o.err.value_or("-")
      << "}";
}

std::vector<readOutcome> readLines(const std::string& input) {
  fakeInput in("hashes.csv", input);
  csvReader r(in);
  std::vector<readOutcome> outcomes;
  // Only eof ends the loop; a line with an error is collected and reading goes on after it.
  for (segmentLine l = readSegmentLine(r); !l.eof; l = readSegmentLine(r)) {
    outcomes.push_back({hexEncode(l.hash), l.startLba, l.endLba, l.err});
  }
  return outcomes;
}

// After the error, reading resumes right behind the offending quote, not at the next line. The
// rest, bc,1,2, is then a valid record, so one input line gives two outcomes. Columns count from
// 0.
TEST(ReadSegmentLines, BareQuoteThenTheRestOfTheLine) {
  EXPECT_EQ(readLines("a\"bc,1,2\r\n"),
            (std::vector<readOutcome>{
                {"", 0, 0, "line 1, column 1: bare \" in non-quoted-field"},
                {"bc", 1, 2, std::nullopt}}));
}

// Here the c after the closing quote is consumed as well. What remains is ,1,2, which passes as a
// line with an empty digest.
TEST(ReadSegmentLines, ExtraneousQuoteThenTheRestOfTheLine) {
  EXPECT_EQ(readLines("\"ab\"c,1,2\r\n"),
            (std::vector<readOutcome>{{"", 0, 0, "line 1, column 3: extraneous \" in field"},
                                      {"", 1, 2, std::nullopt}}));
}

// CR LF, a lone LF and a missing line end after the last record give the same result, and empty
// lines are skipped rather than reported as a wrong field count.
TEST(ReadSegmentLines, LineEndsAndEmptyLinesDoNotMatter) {
  std::vector<readOutcome> expected = {{"ab", 0, 3, std::nullopt}, {"cd", 4, 7, std::nullopt}};
  EXPECT_EQ(readLines("ab,0,3\r\ncd,4,7\r\n"), expected);
  EXPECT_EQ(readLines("ab,0,3\ncd,4,7\n"), expected);
  EXPECT_EQ(readLines("ab,0,3\r\ncd,4,7"), expected);
  EXPECT_EQ(readLines("\r\nab,0,3\r\n\r\n\ncd,4,7\r\n\r\n"), expected);
}

TEST(ReadSegmentLines, EmptyFileGivesEndAtOnce) {
  fakeInput in("hashes.csv", "");
  csvReader r(in);
  segmentLine l = readSegmentLine(r);
  EXPECT_TRUE(l.eof);
  EXPECT_EQ(l.err, std::nullopt);
}

TEST(ReadSegmentLines, ReadFailureIsPassedOnUnchanged) {
  fakeInput in("hashes.csv", "ab,0,3\r\ncd,4,7\r\n");
  // The line ab,0,3 and its CR LF take 8 bytes, so the first record is complete before the
  // failure.
  in.shortReadAt(8).errorAt(8, "read hashes.csv: Input/output error");
  csvReader r(in);
  EXPECT_EQ(readSegmentLine(r).err, std::nullopt);
  segmentLine failed = readSegmentLine(r);
  // A failed read must not look like the end of the file, or a loop that stops on eof would miss
  // it.
  EXPECT_FALSE(failed.eof);
  EXPECT_EQ(failed.err, "read hashes.csv: Input/output error");
  EXPECT_TRUE(failed.readFailed);
  EXPECT_EQ(failed.startLba, 0);
  EXPECT_TRUE(failed.hash.empty());
  // The failure fell on the line cd,4,7: that line is the unusable one.
  EXPECT_TRUE(readSegmentLine(r).eof);
}

// What comes back are sectors, not bytes: the 902848 bytes of the second segment return as sectors
// 4096 to 5859, the partial last one counted as whole.
TEST(ReadSegmentLines, WrittenLinesReadBack) {
  fakeOutput out;
  csvWriter w(out);
  std::vector<uint8_t> sha1 = countingBytes(20);
  writeSegmentLine(w, segment{0, 2097152, sha1, {}});
  writeSegmentLine(w, segment{2097152, 902848, sha1, {}});
  EXPECT_EQ(readLines(out.data()),
            (std::vector<readOutcome>{{hexEncode(sha1), 0, 4095, std::nullopt},
                                      {hexEncode(sha1), 4096, 5859, std::nullopt}}));
}

}  // namespace
