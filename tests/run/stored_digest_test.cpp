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

}  // namespace
