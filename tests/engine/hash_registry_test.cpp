/*
 * Checks both ways of getting a digest engine from the registry: by a list of names and by the
 * length of a known digest. An engine is identified by behaviour: its digest of empty input must
 * equal that of an engine created directly for the expected algorithm. The same comparison shows
 * that engines are separate, since data written to one must not change the digest of another.
 * Failed lookups must give the exact error text and leave the output untouched.
 */
#include "engine/hash_registry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The engine's digest; a failure fails the test.
std::vector<uint8_t> sumOf(digestEngine& h) {
  std::vector<uint8_t> digest;
  Error err = h.sum(&digest);
  // The streamed text is evaluated only when the expectation fails, so an empty err is not
  // dereferenced.
  EXPECT_FALSE(err) << *err;
  return digest;
}

struct registryRow {
  std::string name;
  digestAlgorithm algorithm;
  size_t digestLength;
};

const registryRow kRows[] = {
    {"md5", digestAlgorithm::md5, 16},       {"sha1", digestAlgorithm::sha1, 20},
    {"sha224", digestAlgorithm::sha224, 28}, {"sha256", digestAlgorithm::sha256, 32},
    {"sha384", digestAlgorithm::sha384, 48}, {"sha512", digestAlgorithm::sha512, 64},
};

// A fresh engine of the expected algorithm gives that algorithm's digest of
// empty input.
std::vector<uint8_t> emptyDigest(digestAlgorithm algorithm) {
  return sumOf(*newDigestEngine(algorithm));
}

std::vector<hashContainer> byNames(const std::vector<std::string>& names) {
  std::vector<hashContainer> got;
  Error err = getHashContainersByNames(names, &got);
  EXPECT_FALSE(err) << *err;
  return got;
}

hashContainer byHash(const std::vector<uint8_t>& digest) {
  hashContainer got;
  Error err = getHashContainerByHash(digest, &got);
  EXPECT_FALSE(err) << *err;
  return got;
}

TEST(HashRegistry, EveryNameGivesAFreshEngineOfItsAlgorithm) {
  for (const registryRow& row : kRows) {
    SCOPED_TRACE(row.name);
    std::vector<hashContainer> got = byNames({row.name});
    // The helper's own check does not stop the test, so the size must be asserted before got[0] is
    // used.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].name, row.name);
    ASSERT_NE(got[0].h, nullptr);
    EXPECT_EQ(sumOf(*got[0].h), emptyDigest(row.algorithm));
  }
}

TEST(HashRegistry, EveryDigestLengthGivesItsAlgorithmWhateverTheContent) {
  for (const registryRow& row : kRows) {
    SCOPED_TRACE(row.name);
    // Two opposite fills with the same length must choose the same algorithm, so the content
    // cannot be what decides.
    for (uint8_t fill : {0x00, 0xff}) {
      hashContainer got = byHash(std::vector<uint8_t>(row.digestLength, fill));
      EXPECT_EQ(got.name, row.name);
      ASSERT_NE(got.h, nullptr);
      EXPECT_EQ(sumOf(*got.h), emptyDigest(row.algorithm));
    }
  }
}

TEST(HashRegistry, NamesKeepTheirOrder) {
  std::vector<hashContainer> got = byNames({"sha256", "md5"});
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].name, "sha256");
  EXPECT_EQ(sumOf(*got[0].h).size(), 32u);
  EXPECT_EQ(got[1].name, "md5");
  EXPECT_EQ(sumOf(*got[1].h).size(), 16u);
  EXPECT_NE(got[0].h, got[1].h);
}

TEST(HashRegistry, EmptyListGivesNoContainer) {
  EXPECT_TRUE(byNames({}).empty());
}

// Each container's engine goes to its own hasher task: none may share one.
TEST(HashRegistry, EnginesAreNeverShared) {
  std::vector<hashContainer> twice = byNames({"sha1", "sha1"});
  std::vector<hashContainer> again = byNames({"sha1"});
  // Twenty zero bytes: the length alone selects sha1.
  hashContainer chosen = byHash(std::vector<uint8_t>(20));
  ASSERT_EQ(twice.size(), 2u);
  const uint8_t byte = 'x';
  // One byte changes the state of this engine only. Were it shared with any of the three below,
  // their digest would no longer be that of empty input.
  ASSERT_FALSE(twice[0].h->write({&byte, 1}));
  std::vector<uint8_t> initial = emptyDigest(digestAlgorithm::sha1);
  EXPECT_EQ(sumOf(*twice[1].h), initial);
  EXPECT_EQ(sumOf(*again[0].h), initial);
  EXPECT_EQ(sumOf(*chosen.h), initial);
}

// The list is left as it was: no container of a list with an unknown name.
TEST(HashRegistry, UnknownNameIsAnError) {
  // Names are matched exactly: no lower-casing and no trimming here.
  for (std::string name : {"MD5", "Sha1", " md5", "md5 ", "sha", "sha-256", ""}) {
    std::vector<hashContainer> got;
    // The valid sha1 comes first on purpose: a lookup that filled the list as it went would leave
    // one container behind.
    EXPECT_EQ(getHashContainersByNames({"sha1", name}, &got), "unknown hash type " + name);
    EXPECT_TRUE(got.empty()) << name;
  }
}

TEST(HashRegistry, UnknownDigestLengthIsAnError) {
  // These lengths lie next to or between the valid ones: 15 and 17 surround md5's 16, 24 falls
  // between 20 and 28, and 63 and 65 surround 64.
  for (size_t length : {0, 1, 15, 17, 24, 63, 65, 128}) {
    hashContainer got;
    EXPECT_EQ(getHashContainerByHash(std::vector<uint8_t>(length), &got),
              "unknown hash type with digest length " + std::to_string(length) + ".");
    EXPECT_EQ(got.h, nullptr) << length;
  }
}

}  // namespace
