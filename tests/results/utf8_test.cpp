/*
 * Checks the UTF-8 helpers at the borders of the encoding. decodeUtf8 gives the first character of
 * a string with its length, utf8Decidable tells whether the bytes so far are enough for that,
 * appendUtf8 goes the other way, and isWhiteSpace classifies a decoded character.
 */
#include "results/utf8.h"

#include <gtest/gtest.h>

namespace {

struct decodeCase {
  std::string bytes;
  char32_t ch;
  size_t size;
};

TEST(Utf8, DecodesWellFormedAndReplacesEachInvalidByte) {
  // An invalid start gives size 1 even when more bytes belong to it, so decoding can resume at the
  // next byte. Only the size, 3 against 1, tells a real U+FFFD from a replacement.
  const decodeCase cases[] = {
      {"a", 'a', 1},
      {"\xC3\xA9", 0xE9, 2},
      {"\xE2\x82\xAC", 0x20AC, 3},
      {"\xF0\x9F\x98\x80", 0x1F600, 4},
      {"\xEF\xBF\xBD", kReplacementChar, 3},  // a real U+FFFD
      {"\xFF", kReplacementChar, 1},
      {"\x80", kReplacementChar, 1},           // continuation byte first
      {"\xC0\x80", kReplacementChar, 1},       // overlong
      {"\xE0\x80\x80", kReplacementChar, 1},   // overlong
      {"\xED\xA0\x80", kReplacementChar, 1},   // surrogate
      {"\xF4\x90\x80\x80", kReplacementChar, 1},  // above U+10FFFF
      {"\xE2\x82", kReplacementChar, 1},       // cut short
      {"\xE2\x82" "a", kReplacementChar, 1},
  };
  for (const decodeCase& c : cases) {
    utf8Char u = decodeUtf8(c.bytes);
    EXPECT_EQ(u.ch, c.ch) << testing::PrintToString(c.bytes);
    EXPECT_EQ(u.size, c.size) << testing::PrintToString(c.bytes);
  }
}

TEST(Utf8, DecidableOnceTheSequenceIsWholeOrBroken) {
  EXPECT_FALSE(utf8Decidable(""));
  EXPECT_TRUE(utf8Decidable("a"));
  EXPECT_FALSE(utf8Decidable("\xE2"));
  EXPECT_FALSE(utf8Decidable("\xE2\x82"));
  EXPECT_TRUE(utf8Decidable("\xE2\x82\xAC"));
  EXPECT_TRUE(utf8Decidable("\xE2" "a"));
  // No third byte is needed here: after ED a second byte above 9F would encode a surrogate, so the
  // sequence is already broken.
  EXPECT_TRUE(utf8Decidable("\xED\xA0"));
  EXPECT_TRUE(utf8Decidable("\xFF"));
}

TEST(Utf8, AppendEncodesEveryLength) {
  // One character for each encoded length from 1 to 4 bytes.
  for (char32_t ch : {char32_t{'a'}, char32_t{0xE9}, char32_t{0x20AC}, char32_t{0x1F600}}) {
    std::string s;
    appendUtf8(s, ch);
    EXPECT_EQ(decodeUtf8(s).ch, ch);
    EXPECT_EQ(decodeUtf8(s).size, s.size());
  }
}

TEST(Utf8, WhiteSpaceIsTheUnicodeProperty) {
  for (char32_t ch : {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20, 0x85, 0xA0, 0x1680, 0x2000, 0x200A,
                      0x2028, 0x2029, 0x202F, 0x205F, 0x3000}) {
    EXPECT_TRUE(isWhiteSpace(ch)) << std::hex << static_cast<uint32_t>(ch);
  }
  // Mostly direct neighbours of white space, such as 0x84 and 0x86 around 0x85. 0xFFFD is what
  // invalid bytes decode to, so they do not count as white space.
  for (char32_t ch : {0x08, 0x0E, 0x1F, 0x21, 0x84, 0x86, 0x180E, 0x200B, 0x2030, 0xFEFF,
                      0xFFFD}) {
    EXPECT_FALSE(isWhiteSpace(ch)) << std::hex << static_cast<uint32_t>(ch);
  }
}

}  // namespace
