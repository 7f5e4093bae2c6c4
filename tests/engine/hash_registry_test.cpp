#include "engine/hash_registry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/fatal.h"
#include "testing/fatal_catcher.h"

namespace {

class HashRegistry : public ::testing::Test, protected fatalCatcher {};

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
  return newDigestEngine(algorithm)->sum();
}

TEST_F(HashRegistry, EveryNameGivesAFreshEngineOfItsAlgorithm) {
  for (const registryRow& row : kRows) {
    SCOPED_TRACE(row.name);
    std::vector<hashContainer> got = getHashContainersByNames({row.name});
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].name, row.name);
    ASSERT_NE(got[0].h, nullptr);
    EXPECT_EQ(got[0].h->sum(), emptyDigest(row.algorithm));
  }
}

TEST_F(HashRegistry, EveryDigestLengthGivesItsAlgorithmWhateverTheContent) {
  for (const registryRow& row : kRows) {
    SCOPED_TRACE(row.name);
    for (uint8_t fill : {0x00, 0xff}) {
      hashContainer got = getHashContainerByHash(std::vector<uint8_t>(row.digestLength, fill));
      EXPECT_EQ(got.name, row.name);
      ASSERT_NE(got.h, nullptr);
      EXPECT_EQ(got.h->sum(), emptyDigest(row.algorithm));
    }
  }
}

TEST_F(HashRegistry, NamesKeepTheirOrder) {
  std::vector<hashContainer> got = getHashContainersByNames({"sha256", "md5"});
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].name, "sha256");
  EXPECT_EQ(got[0].h->sum().size(), 32u);
  EXPECT_EQ(got[1].name, "md5");
  EXPECT_EQ(got[1].h->sum().size(), 16u);
  EXPECT_NE(got[0].h, got[1].h);
}

TEST_F(HashRegistry, EmptyListGivesNoContainer) {
  EXPECT_TRUE(getHashContainersByNames({}).empty());
}

// Each container's engine goes to its own hasher task: none may share one.
TEST_F(HashRegistry, EnginesAreNeverShared) {
  std::vector<hashContainer> twice = getHashContainersByNames({"sha1", "sha1"});
  std::vector<hashContainer> again = getHashContainersByNames({"sha1"});
  hashContainer byHash = getHashContainerByHash(std::vector<uint8_t>(20));
  ASSERT_EQ(twice.size(), 2u);
  const uint8_t byte = 'x';
  ASSERT_FALSE(twice[0].h->write({&byte, 1}));
  std::vector<uint8_t> initial = emptyDigest(digestAlgorithm::sha1);
  EXPECT_EQ(twice[1].h->sum(), initial);
  EXPECT_EQ(again[0].h->sum(), initial);
  EXPECT_EQ(byHash.h->sum(), initial);
}

TEST_F(HashRegistry, UnknownNameIsFatal) {
  // Names are matched exactly: no lower-casing and no trimming here.
  for (std::string name : {"MD5", "Sha1", " md5", "md5 ", "sha", "sha-256", ""}) {
    EXPECT_EQ(reportOf([&] { getHashContainersByNames({"sha1", name}); }),
              "quarnel: error: unknown hash type " + name + "\n");
  }
}

TEST_F(HashRegistry, UnknownDigestLengthIsFatal) {
  for (size_t length : {0, 1, 15, 17, 24, 63, 65, 128}) {
    EXPECT_EQ(reportOf([&] { getHashContainerByHash(std::vector<uint8_t>(length)); }),
              "quarnel: error: unknown hash type with digest length " + std::to_string(length) +
                  ".\n");
  }
}

}  // namespace
