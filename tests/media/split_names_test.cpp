// The part names of split raw images: which name starts a set, which name
// follows which, and which first part a later name belongs to.
#include "media/split_names.h"

#include <gtest/gtest.h>

namespace {

struct nameCase {
  const char* name;
  bool first;
  const char* next;
  const char* firstOf;
};

TEST(SplitNames, FirstNextAndFirstOf) {
  const std::vector<nameCase> cases = {
      {"disk.001", true, "disk.002", ""},
      {"disk.009", false, "disk.010", "disk.001"},
      {"disk.099", false, "disk.100", "disk.001"},
      {"disk.999", false, "disk.1000", "disk.001"},
      {"disk.0001", true, "disk.0002", ""},
      {"dir/case 1.img.001", true, "dir/case 1.img.002", ""},
      {"disk.000", false, "disk.001", ""},
      {"disk.01", false, "", ""},
      {"disk.aa", true, "disk.ab", ""},
      {"disk.az", false, "disk.ba", "disk.aa"},
      {"disk.yz", false, "disk.zaaa", "disk.aa"},
      {"disk.zaaa", false, "disk.zaab", "disk.aa"},
      {"disk.zyzz", false, "disk.zzaaaa", "disk.aa"},
      {"disk.aaa", true, "disk.aab", ""},
      {"disk.zzz", false, "", "disk.aaa"},
      {"disk.img", false, "disk.imh", "disk.aaa"},
      {"disk.Aa", false, "", ""},
      {"disk.a", false, "", ""},
      {"disk", false, "", ""},
      {"dir.001/disk", false, "", ""},
      {"disk.E01", false, "", ""},
  };
  for (const nameCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(isFirstSplitPart(c.name), c.first);
    EXPECT_EQ(nextSplitPart(c.name), c.next);
    EXPECT_EQ(firstSplitPartOf(c.name), c.firstOf);
  }
}

// Every name of split's default sequence, from aa, is followed by the one
// after it, and each leads back to aa.
TEST(SplitNames, DefaultLetterSequenceIsWhole) {
  std::string name = "x.aa";
  int count = 1;
  for (; count < 700; count++) {
    name = nextSplitPart(name);
    ASSERT_FALSE(name.empty());
    ASSERT_EQ(firstSplitPartOf(name), "x.aa") << name;
  }
  EXPECT_EQ(name, "x.zabx");  // 650 two-letter names, then zaaa + 49
}

}  // namespace
