// The part names of split raw images: which name starts a set and where its
// counter is, which names may follow which, and which first parts a later
// name may belong to.
#include "media/split_names.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

constexpr counterLetters lower = counterLetters::lowercase;
constexpr counterLetters either = counterLetters::eitherCase;

struct nameCase {
  const char* name;
  counterLetters letters;
  const char* stem;  // of the first part it names; null: it names none
  std::vector<std::string> firstsOf;
};

TEST(SplitNames, FirstPartsAndTheFirstPartsOfLaterNames) {
  const std::vector<nameCase> cases = {
      // After a dot: digits from 1 or 0, two or more of them.
      {"disk.001", lower, "disk.", {"disk.000"}},
      {"disk.000", lower, "disk.", {}},
      {"disk.0001", lower, "disk.", {"disk.0000"}},
      {"disk.00", lower, "disk.", {}},
      {"disk.01", lower, "disk.", {"disk.00"}},
      {"dir/case 1.img.001", lower, "dir/case 1.img.", {"dir/case 1.img.000"}},
      {"disk.009", lower, nullptr, {"disk.000", "disk.001"}},
      {"disk.0500", lower, nullptr, {"disk.0000", "disk.0001"}},  // never disk.05 + 00
      {"disk.100", lower, nullptr, {"disk.000", "disk.001", "disk.00", "disk.01"}},
      // Grown past the last number of a narrower width.
      {"disk.1000", lower, nullptr, {"disk.0000", "disk.0001", "disk.000", "disk.001", "disk.00", "disk.01"}},
      {"disk.9000", lower, nullptr, {"disk.0000", "disk.0001", "disk.000", "disk.001", "disk.00", "disk.01"}},
      {"disk.1", lower, nullptr, {}},
      // After a dot: letters from a's, split's widened names back to aa.
      {"disk.aa", lower, "disk.", {}},
      {"disk.aaa", lower, "disk.", {}},
      {"disk.raw.aa", lower, "disk.raw.", {}},
      {"disk.az", lower, nullptr, {"disk.aa"}},
      {"disk.zaab", lower, nullptr, {"disk.aa", "disk.aaaa", "disk.zaaa"}},
      {"disk.aab", lower, nullptr, {"disk.aaa"}},
      {"disk.img", lower, nullptr, {"disk.aaa", "disk.iaa"}},
      // Without a dot: split's default names, two characters after a prefix.
      {"xaa", lower, "x", {}},
      {"x00", lower, "x", {}},
      {"xab", lower, nullptr, {"xaa"}},
      {"x01", lower, nullptr, {"x00"}},
      // A widened name starts a set of its own as well; naming it is
      // refused when the first part of the set it widens exists.
      {"x9000", lower, "x90", {"x00"}},
      {"xzaaa", lower, "xza", {"xaa"}},
      {"disk.zaaa", lower, "disk.za", {"disk.aa", "disk.aaaa"}},
      {"xzaab", lower, nullptr, {"xaa", "xzaaa"}},
      {"disk.ddaa", lower, "disk.dd", {"disk.aaaa"}},
      {"dir/xaa", lower, "dir/x", {}},
      {"dir.aa/x", lower, nullptr, {}},
      {"aa", lower, nullptr, {}},
      {"disk", lower, nullptr, {"diaa"}},
      // No set of their own: numbers from 1 without a dot, one character.
      {"HDD01", lower, nullptr, {"HDD00"}},
      {"disk.a", lower, nullptr, {}},
      {"disk.E01", lower, nullptr, {"disk.E00"}},
      // Capital letters only where names ignore case; mixed never.
      {"DISK.AA", lower, nullptr, {}},
      {"DISK.AA", either, "DISK.", {}},
      {"DISK.AB", either, nullptr, {"DISK.AA"}},
      {"DISK.000", lower, "DISK.", {}},
      {"DISK.001", lower, "DISK.", {"DISK.000"}},
      {"disk.Aa", lower, nullptr, {}},
      {"disk.Aa", either, nullptr, {}},
      {"xAA", either, "x", {}},
      {"disk.a1", either, nullptr, {}},
  };
  for (const nameCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<splitPartName> first = firstSplitPart(c.name, c.letters);
    ASSERT_EQ(first.has_value(), c.stem != nullptr);
    if (first) {
      EXPECT_EQ(first->stem, c.stem);
      EXPECT_EQ(first->path(), c.name);
    }
    EXPECT_EQ(firstSplitPartsOf(c.name, c.letters), c.firstsOf);
  }
}

struct afterCase {
  const char* counter;
  std::vector<std::string> after;
};

TEST(SplitNames, NamesThatMayFollow) {
  const std::vector<afterCase> cases = {
      {"001", {"002"}},
      {"009", {"010"}},
      {"999", {"1000"}},
      {"0999", {"1000"}},
      {"00", {"01"}},
      {"88", {"89"}},
      {"89", {"9000", "90"}},  // split -d widens; a fixed width of two goes on
      {"99", {"100"}},
      {"9899", {"990000", "9900"}},
      {"899", {"900"}},
      {"aa", {"ab"}},
      {"az", {"ba"}},
      {"yz", {"zaaa", "za"}},
      {"zz", {}},
      {"zaaa", {"zaab"}},
      {"zyzz", {"zzaaaa", "zzaa"}},
      {"ayz", {"aza"}},
      {"zzz", {}},
      {"AZ", {"BA"}},
      {"YZ", {"ZAAA", "ZA"}},
  };
  for (const afterCase& c : cases) {
    SCOPED_TRACE(c.counter);
    std::vector<std::string> after;
    for (const splitPartName& name : splitPartsAfter({"d.", c.counter})) {
      EXPECT_EQ(name.stem, "d.");
      after.push_back(name.suffix);
    }
    EXPECT_EQ(after, c.after);
  }
}

struct sequenceCase {
  const char* first;
  int names;         // walked, the first included
  const char* last;  // the name reached
};

// Walked by the first name that may follow, as split's default names its
// parts and as imaging tools grow past the last number of a width, every
// name leads back to the first part (so that naming it is refused).
TEST(SplitNames, SequencesLeadBackToTheirFirstPart) {
  const std::vector<sequenceCase> cases = {
      {"x.aa", 700, "x.zabx"},     // 650 two-letter names, then zaaa + 49
      {"xaa", 700, "xzabx"},
      {"x00", 101, "x9010"},       // 90 two-digit names, then 9000 + 10
      {"x.00", 1091, "x.990100"},  // 90, then 9000 to 9899, then 990000 + 100
      {"x.001", 1100, "x.1100"},
      {"x.000", 1100, "x.1099"},
  };
  for (const sequenceCase& c : cases) {
    SCOPED_TRACE(c.first);
    std::optional<splitPartName> name = firstSplitPart(c.first, lower);
    ASSERT_TRUE(name);
    for (int i = 1; i < c.names; i++) {
      std::vector<splitPartName> after = splitPartsAfter(*name);
      ASSERT_FALSE(after.empty()) << name->path();
      name = after.front();
      std::vector<std::string> firsts = firstSplitPartsOf(name->path(), lower);
      ASSERT_NE(std::find(firsts.begin(), firsts.end(), c.first), firsts.end()) << name->path();
    }
    EXPECT_EQ(name->path(), c.last);
  }
}

}  // namespace
