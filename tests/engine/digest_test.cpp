// Known-answer tests of the digest backend that the build links in, through
// newDigestEngine, so every backend runs the same vectors.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/hash_registry.h"
#include "testing/sample_digests.h"

namespace {

// The engine's digest; a failure fails the test.
std::vector<uint8_t> sumOf(digestEngine& h) {
  std::vector<uint8_t> digest;
  Error err = h.sum(&digest);
  // The streamed *err is evaluated only when the expectation fails, so an Error without a value is
  // not dereferenced.
  EXPECT_FALSE(err) << *err;
  return digest;
}

// A view, not a copy: the string must outlive the span. A temporary made from a literal lives
// until the end of the full expression, which covers a write called in it.
std::span<const uint8_t> bytesOf(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// Writes s in pieces of uneven sizes, so block boundaries fall everywhere.
void writeInPieces(digestEngine& h, const std::string& s) {
  // The first pieces end at offsets 1, 64, 128, 193, 320, 1320 and 5413. So writes stop both on
  // and off the edges of 64-byte and 128-byte blocks, and the next round starts 37 bytes into a
  // block.
  static const size_t sizes[] = {1, 63, 64, 65, 127, 1000, 4093};
  size_t at = 0;
  for (size_t i = 0; at < s.size(); i++) {
    // The last piece is cut to what is left. It is at least one byte, so the loop ends; an empty
    // string makes no write at all.
    size_t n = std::min(sizes[i % std::size(sizes)], s.size() - at);
    // A failed assertion returns from this helper only. The calling test goes on to its own
    // comparison, but is already marked as failed.
    ASSERT_FALSE(h.write(bytesOf(s).subspan(at, n)));
    at += n;
  }
}

// Hashes the message in a single write, which makes it the reference for tests that split, repeat
// or interrupt their writes.
std::string digestOf(digestAlgorithm algorithm, const std::string& message) {
  auto h = newDigestEngine(algorithm);
  EXPECT_FALSE(h->write(bytesOf(message)));
  return toHex(sumOf(*h));
}

struct knownAnswer {
  std::string message;
  const char* digest;
};

// RFC 1321, appendix A.5.
TEST(Md5, Rfc1321TestSuite) {
  const knownAnswer suite[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const knownAnswer& v : suite) {
    SCOPED_TRACE(v.message);
    EXPECT_EQ(digestOf(digestAlgorithm::md5, v.message), v.digest);
  }
}

// The FIPS 180 example messages and the digests of empty input.
struct shaAnswers {
  const char* name;
  digestAlgorithm algorithm;
  const char* empty;
  const char* abc;
  const char* twoBlocks;  // the 448-bit message
  const char* millionA;
};

// 56 bytes. With 64-byte blocks, the padding byte and the 8-byte length no longer fit (56 + 1 + 8
// = 65), so a second block is needed. SHA-384 and SHA-512 have 128-byte blocks and a 16-byte
// length, so there it fits in one.
const char kTwoBlockMessage[] = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";

const shaAnswers kShaAnswers[] = {
    {"sha1", digestAlgorithm::sha1, "da39a3ee5e6b4b0d3255bfef95601890afd80709",
     "a9993e364706816aba3e25717850c26c9cd0d89d", "84983e441c3bd26ebaae4aa1f95129e5e54670f1",
     "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    {"sha224", digestAlgorithm::sha224,
     "d14a028c2a3a2bc9476102bb288234c415a2b01f828ea62ac5b3e42f",
     "23097d223405d8228642a477bda255b32aadbce4bda0b3f7e36c9da7",
     "75388b16512776cc5dba5da1fd890150b0c6455cb4f58b1952522525",
     "20794655980c91d8bbb4c1ea97618a4bf03f42581948b2ee4ee7ad67"},
    {"sha256", digestAlgorithm::sha256,
     "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
     "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1",
     "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    {"sha384", digestAlgorithm::sha384,
     "38b060a751ac96384cd9327eb1b1e36a21fdb71114be07434c0cc7bf63f6e1da274edebfe76f65fbd51ad2f14898b95b",
     "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7",
     "3391fdddfc8dc7393707a65b1b4709397cf8b1d162af05abfe8f450de5f36bc6b0455a8520bc4e6f5fe95b1fe3c8452b",
     "9d0e1809716474cb086e834e310a4a1ced149e9c00f248527972cec5704c2a5b07b8b3dc38ecc4ebae97ddd87f3d8985"},
    {"sha512", digestAlgorithm::sha512,
     "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce"
     "47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a81a538327af927da3e",
     "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
     "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f",
     "204a8fc6dda82f0a0ced7beb8e08a41657c16ef468b228a8279be331a703c335"
     "96fd15c13b1b07f9aa1d3bea57789ca031ad85c7a71dd70354ec631238ca3445",
     "e718483d0ce769644e2e42c7bc15b4638e1f98b13b2044285632a803afa973eb"
     "de0ff244877ea60a4cb0432ce577c31beb009c5c2c49aa2e4eadb217ad8cc09b"},
};

// gtest finds this by argument-dependent lookup. Without it, a parameter would be printed as the
// raw bytes of the struct, pointers included.
void PrintTo(const shaAnswers& a, std::ostream* os) { *os << a.name; }

class ShaKnownAnswer : public ::testing::TestWithParam<shaAnswers> {};

TEST_P(ShaKnownAnswer, Fips180ExampleMessages) {
  const shaAnswers& a = GetParam();
  EXPECT_EQ(digestOf(a.algorithm, "abc"), a.abc);
  EXPECT_EQ(digestOf(a.algorithm, kTwoBlockMessage), a.twoBlocks);
}

TEST_P(ShaKnownAnswer, MillionAWrittenInPieces) {
  auto h = newDigestEngine(GetParam().algorithm);
  // 184 full rounds of sizes cover 995992 bytes; the remaining 4008 end with a piece of 2688
  // instead of 4093.
  writeInPieces(*h, std::string(1000000, 'a'));
  EXPECT_EQ(toHex(sumOf(*h)), GetParam().millionA);
}

TEST_P(ShaKnownAnswer, FreshEngineGivesTheDigestOfEmptyInput) {
  EXPECT_EQ(toHex(sumOf(*newDigestEngine(GetParam().algorithm))), GetParam().empty);
}

// The suffix of each test name comes from the name field, so names must be unique within the table
// and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Sha, ShaKnownAnswer, ::testing::ValuesIn(kShaAnswers),
                         [](const auto& info) { return std::string(info.param.name); });

// The engine contract the segment hasher relies on, for every algorithm.
struct algorithmCase {
  const char* name;
  digestAlgorithm algorithm;
  // In bytes, half the number of hex digits that toHex gives.
  size_t digestLength;
};

const algorithmCase kAlgorithms[] = {
    {"md5", digestAlgorithm::md5, 16},       {"sha1", digestAlgorithm::sha1, 20},
    {"sha224", digestAlgorithm::sha224, 28}, {"sha256", digestAlgorithm::sha256, 32},
    {"sha384", digestAlgorithm::sha384, 48}, {"sha512", digestAlgorithm::sha512, 64},
};

void PrintTo(const algorithmCase& c, std::ostream* os) { *os << c.name; }

class EngineContract : public ::testing::TestWithParam<algorithmCase> {
 protected:
  // gtest builds a new fixture for each test, so each starts with an unused engine. The parameter
  // is set before construction, which is why GetParam works in a member initializer.
  std::unique_ptr<digestEngine> h = newDigestEngine(GetParam().algorithm);
};

TEST_P(EngineContract, SumHasTheAlgorithmsLengthAndLeavesTheStateAlone) {
  ASSERT_FALSE(h->write(bytesOf("ab")));
  std::vector<uint8_t> early = sumOf(*h);
  EXPECT_EQ(early.size(), GetParam().digestLength);
  EXPECT_EQ(sumOf(*h), early) << "a second sum with no write in between differs";
  // Writing goes on after two sums. If sum had padded or finished the running state, the result
  // would differ from "abc" hashed in one write.
  ASSERT_FALSE(h->write(bytesOf("c")));
  EXPECT_EQ(toHex(sumOf(*h)), digestOf(GetParam().algorithm, "abc"));
}

TEST_P(EngineContract, WriteSumResetRehashGivesTheSameDigest) {
  writeInPieces(*h, kTwoBlockMessage);
  std::vector<uint8_t> first = sumOf(*h);
  // Here reset follows a sum, the order in which an engine is reused for another message.
  h->reset();
  writeInPieces(*h, kTwoBlockMessage);
  EXPECT_EQ(sumOf(*h), first);
  // Equal digests alone could both be wrong in the same way, so the first is also held against a
  // fresh engine that gets the message in one write.
  EXPECT_EQ(toHex(first), digestOf(GetParam().algorithm, kTwoBlockMessage));
}

TEST_P(EngineContract, ResetForgetsEverythingWritten) {
  // These 11 bytes are less than a block and no sum is taken, so reset has to drop a message that
  // is still incomplete.
  ASSERT_FALSE(h->write(bytesOf("segment one")));
  h->reset();
  EXPECT_EQ(sumOf(*h), sumOf(*newDigestEngine(GetParam().algorithm)));
}

TEST_P(EngineContract, EmptyWriteChangesNothing) {
  // The empty braces make a span with a null pointer and size 0; write must accept it and report
  // no error.
  ASSERT_FALSE(h->write({}));
  EXPECT_EQ(sumOf(*h), sumOf(*newDigestEngine(GetParam().algorithm)));
}

TEST_P(EngineContract, EnginesDoNotShareState) {
  // Created before h is written to, so both engines are alive during the write. State held in
  // common would show up in other, which gets no input and must still give the digest of the empty
  // message.
  auto other = newDigestEngine(GetParam().algorithm);
  ASSERT_FALSE(h->write(bytesOf("abc")));
  EXPECT_EQ(sumOf(*other), sumOf(*newDigestEngine(GetParam().algorithm)));
}

INSTANTIATE_TEST_SUITE_P(All, EngineContract, ::testing::ValuesIn(kAlgorithms),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
