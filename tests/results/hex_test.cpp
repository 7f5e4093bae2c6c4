/*
 * Checks that hexEncode and hexDecode are inverses and that hexDecode answers malformed text with
 * nullopt, while empty text is valid and gives no bytes.
 */
#include "results/hex.h"

#include <gtest/gtest.h>

namespace {

TEST(Hex, EncodesLowercaseFirstByteFirst) {
  EXPECT_EQ(hexEncode(std::vector<uint8_t>{0x00, 0x0f, 0xab, 0xff}), "000fabff");
  EXPECT_EQ(hexEncode(std::vector<uint8_t>{}), "");
}

TEST(Hex, DecodesEitherCase) {
  EXPECT_EQ(hexDecode("ABcd09"), (std::vector<uint8_t>{0xab, 0xcd, 0x09}));
  EXPECT_EQ(hexDecode(""), std::vector<uint8_t>{});
}

TEST(Hex, RejectsOddLengthAndOtherCharacters) {
  // The entries of even length, including the two-byte \xC3\xA9, can fail only because of their
  // characters.
  for (const char* bad : {"abc", "a", "0g", "zz", " a", "ab ", "+1", "\xC3\xA9"}) {
    EXPECT_EQ(hexDecode(bad), std::nullopt) << bad;
  }
}

TEST(Hex, EveryByteRoundTrips) {
  std::vector<uint8_t> all(256);
  for (int i = 0; i < 256; i++) all[i] = static_cast<uint8_t>(i);
  EXPECT_EQ(hexDecode(hexEncode(all)), all);
}

}  // namespace
