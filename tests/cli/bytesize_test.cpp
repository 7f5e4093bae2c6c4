/*
 * Drives strictBytesValue::Set with a table of texts, each paired with a byte count or an exact
 * error text, and then parseUnits with one unit table at a time. Set accepts a text that either
 * the base-2 or the decimal table can read, so 4G counts in 1024s and 4GB in 1000s, but units of
 * both kinds in one text are refused. A refused text must leave the stored count as it was.
 */
#include "cli/bytesize.h"

#include <gtest/gtest.h>

#include <variant>

namespace {

// Either the byte count Set stores or the error text it returns.
using outcome = std::variant<int64_t, std::string>;

struct sizeCase {
  std::string text;
  outcome expected;
};

constexpr int64_t kGiB = 1073741824;

std::string invalid(const std::string& text) { return "units: invalid " + text; }
// The table passes upper-case arguments for lower-case input, because the errors quote the text
// after it was raised: "5x" is reported as unit X in 5X.
std::string unknownUnit(const std::string& unit, const std::string& text) {
  return "units: unknown unit " + unit + " in " + text;
}
const std::string kOverflow = "units: overflow parsing unit";

// Parts are added up and fractions of a byte are cut off. 1G512M is 1073741824 + 536870912 =
// 1610612736; 0.1K is 102.4 and gives 102; 4.5.6G is 4 from the unitless 4.5 plus 644245094 from
// .6G, together 644245098.
const sizeCase kSizeCases[] = {
    // Accepted texts and their byte counts.
    {"4G", 4 * kGiB},
    {"4g", 4 * kGiB},
    {"2M", 2097152},
    {"2097152", 2097152},
    {"1.5G", 1610612736},
    {"1G512M", 1610612736},
    {".5G", 536870912},
    {"2GB", 2000000000},
    {"4gb", 4000000000},
    {"4GB", 4000000000},
    {"2G", 2147483648},
    {"7E", 8070450532247928832},
    {"9EB", 9000000000000000000},
    {"1e9", 1152921504606846976},  // the 9 bytes vanish in double precision
    {"512KB", 512000},
    {"3MB", 3000000},
    {"3000000", 3000000},
    {"2M1", 2097153},
    {"4.5.6G", 644245098},  // 4.5 bytes, then .6G
    {"0.1K", 102},
    {"0", 0},
    {"+0", 0},
    {"-0", 0},
    {"-4G", -4 * kGiB},
    {"1.5", 1},
    {"-0.5", 0},
    {"1B", 1},
    {"1.", 1},
    {"00", 0},
    {"1k", 1024},
    {"1T", 1099511627776},
    {"1P", 1125899906842624},
    {"1TB", 1000000000000},
    {"1PB", 1000000000000000},
    {"-8E", INT64_MIN},
    {"999999999999999999", 1000000000000000000},  // 18 digits fit; the double rounds up
    {"1000000000000000000", 1000000000000000000},  // a 19th digit after a small run
    {"0000000000000000000000001", 1},              // leading zeros are free
    {"1.0000000000000000000000005K", 1024},
    // Texts both tables refuse; the decimal table's error is the one reported.
    {"5x", unknownUnit("X", "5X")},
    {"4KiB", unknownUnit("KIB", "4KIB")},
    {"1GB1G", unknownUnit("G", "1GB1G")},
    {"5KB3", unknownUnit("", "5KB3")},
    {"4 G", unknownUnit(" G", "4 G")},
    {"4G ", unknownUnit("G ", "4G ")},
    {"8E", unknownUnit("E", "8E")},
    {"10EB", kOverflow},
    {"-10EB", kOverflow},
    {"G", invalid("G")},
    {"--4G", invalid("--4G")},
    {"+-4G", invalid("+-4G")},
    {".", invalid(".")},
    {".G", invalid(".G")},
    {"99999999999999999999", invalid("99999999999999999999")},
    {"9223372036854775790", invalid("9223372036854775790")},  // run reached the limit
    {"9223372036854775789", unknownUnit("", "9223372036854775789")},  // 2^63 in base-2
    {"1.99999999999999999999", invalid("1.99999999999999999999")},
    {"", invalid("")},
    {"+", invalid("+")},
    {"-", invalid("-")},
    {" 4G", invalid(" 4G")},
    {"g", invalid("G")},
};

TEST(StrictBytesValue, ConvertsOrRefusesEveryText) {
  for (const sizeCase& c : kSizeCases) {
    SCOPED_TRACE("text \"" + c.text + "\"");
    // Fresh for each text, so the zero expected after a refusal cannot be a count left by the text
    // before.
    strictBytesValue value;
    Error err = value.Set(c.text);
    if (std::holds_alternative<int64_t>(c.expected)) {
      EXPECT_EQ(err, std::nullopt);
      EXPECT_EQ(value.bytes(), std::get<int64_t>(c.expected));
    } else {
      EXPECT_EQ(err, std::get<std::string>(c.expected));
      EXPECT_EQ(value.bytes(), 0);
    }
  }
}

TEST(StrictBytesValue, FailedSetKeepsTheCountAndStringIsEmpty) {
  strictBytesValue value;
  EXPECT_EQ(value.String(), "");
  ASSERT_EQ(value.Set("2M"), std::nullopt);
  EXPECT_EQ(value.String(), "");
  // Two refusals of different kinds in a row, an unknown unit and a number too large for base-2,
  // must both leave the 2097152 from "2M".
  EXPECT_NE(value.Set("5x"), std::nullopt);
  EXPECT_NE(value.Set("8E"), std::nullopt);
  EXPECT_EQ(value.bytes(), 2097152);
  ASSERT_EQ(value.Set("4G"), std::nullopt);
  EXPECT_EQ(value.bytes(), 4 * kGiB);
}

TEST(ParseUnits, OneTableAloneRefusesTheOthersUnits) {
  // A value no successful call here produces: finding it unchanged after the four refusals shows
  // that none of them wrote to n.
  int64_t n = -1;
  // 8 * 2^60 is 2^63, one more than an int64_t holds. Set reports the same text as an unknown
  // unit, since there the decimal table's error is passed on.
  EXPECT_EQ(parseUnits("8E", base2UnitMap(), &n), kOverflow);
  EXPECT_EQ(parseUnits("2GB", base2UnitMap(), &n), unknownUnit("GB", "2GB"));
  EXPECT_EQ(parseUnits("2G", metricUnitMap(), &n), unknownUnit("G", "2G"));
  EXPECT_EQ(parseUnits("2", metricUnitMap(), &n), unknownUnit("", "2"));
  EXPECT_EQ(n, -1);
  EXPECT_EQ(parseUnits("0", metricUnitMap(), &n), std::nullopt);  // zero needs no unit
  EXPECT_EQ(n, 0);
}

}  // namespace
