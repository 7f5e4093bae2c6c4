// The container's stored digests against the whole-image digests: only
// algorithms both have are checked, and the line says which way it went.
#include <gtest/gtest.h>

#include "run/whole_image.h"

namespace {

struct storedCase {
  const char* title;
  std::vector<storedDigest> stored;
  std::vector<wholeDigest> computed;
  std::vector<std::string> lines;
};

TEST(StoredDigests, CheckedWhereBothExist) {
  const std::vector<uint8_t> a = {0xab, 0x01};
  const std::vector<uint8_t> b = {0xcd, 0x02};
  const std::vector<storedCase> cases = {
      {"matches", {{"md5", a}}, {{"md5", a, ""}}, {"stored md5 matches"}},
      {"differs", {{"md5", a}}, {{"md5", b, ""}}, {"stored md5 differs: stored ab01, computed cd02"}},
      {"two, in the order computed",
       {{"md5", a}, {"sha1", b}},
       {{"sha1", b, ""}, {"md5", b, ""}},
       {"stored sha1 matches", "stored md5 differs: stored ab01, computed cd02"}},
      {"not stored", {{"md5", a}}, {{"sha256", a, ""}}, {}},
      {"not computed", {{"md5", a}}, {{"md5", {}, "the ranges leave a gap"}}, {}},
      {"nothing stored", {}, {{"md5", a, ""}}, {}},
  };
  for (const storedCase& c : cases) {
    SCOPED_TRACE(c.title);
    std::vector<std::string> lines;
    for (const storedCheck& check : checkStoredDigests(c.stored, c.computed)) lines.push_back(storedCheckLine(check));
    EXPECT_EQ(lines, c.lines);
  }
}

struct uncomparedCase {
  const char* title;
  std::vector<storedDigest> stored;
  std::vector<wholeDigest> computed;
  bool whole;
  std::vector<std::string> lines;
};

// Every stored digest is accounted for: checked, or not compared with the
// reason, in the order the container stores them.
TEST(StoredDigests, TheOnesNotComparedSaySoAndWhy) {
  const std::vector<uint8_t> a = {0xab, 0x01};
  const std::vector<uint8_t> b = {0xcd, 0x02};
  const std::vector<uncomparedCase> cases = {
      {"without -w", {{"md5", a}, {"sha1", b}}, {}, false,
       {"stored md5 not compared: the whole image is digested only with -w",
        "stored sha1 not compared: the whole image is digested only with -w"}},
      {"another algorithm computed", {{"md5", a}}, {{"sha256", a, ""}}, true,
       {"stored md5 not compared: no whole-image md5 was computed"}},
      {"whole digest not computed", {{"md5", a}}, {{"md5", {}, "the ranges leave a gap"}}, true,
       {"stored md5 not compared: no whole-image md5 was computed"}},
      {"one of two compared", {{"md5", a}, {"sha1", b}}, {{"sha1", a, ""}}, true,
       {"stored md5 not compared: no whole-image md5 was computed"}},
      {"all compared", {{"md5", a}}, {{"md5", b, ""}}, true, {}},
      {"nothing stored", {}, {}, false, {}},
  };
  for (const uncomparedCase& c : cases) {
    SCOPED_TRACE(c.title);
    std::vector<storedCheck> checks = checkStoredDigests(c.stored, c.computed);
    std::vector<std::string> lines;
    for (const storedUncompared& u : uncomparedStoredDigests(c.stored, checks, c.whole)) {
      lines.push_back(storedUncomparedLine(u));
      EXPECT_FALSE(u.stored.empty());
    }
    EXPECT_EQ(lines, c.lines);
  }
}

}  // namespace
