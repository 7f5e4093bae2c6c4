// afflib opens files by narrow names, in the ANSI code page on Windows: a
// name that code page spells exactly is handed over in it; one it cannot
// spell is refused, never mapped to a look-alike that may name another file.
#include <gtest/gtest.h>
#include <windows.h>

#include "base/strings.h"
#include "media/aff_names.h"

namespace {

struct nameCase {
  const char* what;
  std::string path;     // UTF-8
  std::string narrow;   // in the code page; empty: refused
};

TEST(AffNames, ANameIsHandedOverOnlyWhereTheCodePageSpellsItExactly) {
  UINT page = GetACP();
  if (page == CP_UTF8) GTEST_SKIP() << "the ANSI code page is UTF-8, which spells every name";
  std::vector<nameCase> cases = {
      {"ASCII", "disk.aff", "disk.aff"},
      {"ASCII in folders", "cases\\17\\disk.aff", "cases\\17\\disk.aff"},
      {"an emoji, in no ANSI code page", "\xf0\x9f\x98\x80.aff", ""},
  };
  if (page == 1252) {
    cases.push_back({"Latin-1 letters, in Western European", "\xc3\xa9t\xc3\xa9.aff", "\xe9t\xe9.aff"});
    cases.push_back({"Cyrillic, not in Western European", "\xd0\xb6.aff", ""});
    // a with macron: best fit would make it "a.aff", another file's name.
    cases.push_back({"a letter best fit maps to a look-alike", "\xc4\x81.aff", ""});
  }
  const std::string refusal = formatString(
      "afflib opens files by names in the ANSI code page (%u), which cannot spell this one; "
      "copy the image to a name that it can",
      page);
  for (const nameCase& c : cases) {
    std::string name;
    Error e = affLibraryName(c.path, &name);
    if (c.narrow.empty()) {
      EXPECT_EQ(e.value_or("<none>"), refusal) << c.what;
    } else {
      EXPECT_FALSE(e) << c.what << ": " << *e;
      EXPECT_EQ(name, c.narrow) << c.what;
    }
  }
}

}  // namespace
