#include "flags/help.h"

#include <gtest/gtest.h>

#include <sstream>

#include "cli/definition.h"
#include "flags/manpage.h"
#include "flags/textlayout.h"

namespace {

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool hasLine(const std::string& text, const std::string& line) {
  for (const std::string& l : linesOf(text)) {
    if (l == line) return true;
  }
  return false;
}

// The words of a text, wherever it was broken into lines.
std::string words(const std::string& text) {
  std::istringstream in(text);
  std::string out;
  for (std::string w; in >> w;) out += (out.empty() ? "" : " ") + w;
  return out;
}

TEST(WrapText, BreaksBetweenWordsWithinTheWidth) {
  EXPECT_EQ(flags::wrapText("aa bb cc", 5), (std::vector<std::string>{"aa bb", "cc"}));
  EXPECT_EQ(flags::wrapText("aa bb cc", 4), (std::vector<std::string>{"aa", "bb", "cc"}));
  EXPECT_EQ(flags::wrapText("abcdefg hi", 4), (std::vector<std::string>{"abcdefg", "hi"}));
  EXPECT_EQ(flags::wrapText("a\nb c", 80), (std::vector<std::string>{"a", "b c"}));
  EXPECT_EQ(flags::wrapText("a\n\nb", 80), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_EQ(flags::wrapText("", 80), (std::vector<std::string>{""}));
}

TEST(TwoColumns, AlignsTheRightColumnBesideTheWidestLeftEntry) {
  std::string text =
      flags::twoColumns({{"-a", "one two three four five six"}, {"--long", "x"}}, 2, 30);
  EXPECT_EQ(text,
            "  -a      one two three four\n"
            "          five six\n"
            "  --long  x\n");
}

TEST(TwoColumns, ANarrowRightColumnGoesBelow) {
  std::string text = flags::twoColumns({{"--a-very-long-left-entry", "help text"}}, 2, 40);
  EXPECT_EQ(text, "  --a-very-long-left-entry\n      help text\n");
}

class QuarnelHelp : public ::testing::Test {
 protected:
  const flags::command* cmd(const std::string& name) { return line.app.findCommand(name); }
  commandLine line;
};

TEST_F(QuarnelHelp, ApplicationUsage) {
  std::string text = flags::usageText(line.app, nullptr);
  std::vector<std::string> lines = linesOf(text);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "usage: quarnel [<flags>] <command> [<args> ...]");
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2],
            "Calculates segment hashes of specified image file or verifies an image file");
  EXPECT_TRUE(hasLine(text, "Example: quarnel calc inputfile.img md5"));
  EXPECT_TRUE(hasLine(text, "Flags:"));
  EXPECT_TRUE(hasLine(text, "  -v, --version  Show application version."));
  EXPECT_TRUE(hasLine(text, "Commands:"));
  EXPECT_TRUE(hasLine(text, "  help [<command>...]"));
  EXPECT_TRUE(hasLine(text, "    Show help."));
  EXPECT_TRUE(hasLine(text, "  calc [<flags>] <inputfile> <hashtype>..."));
  EXPECT_TRUE(hasLine(text, "  verify [<flags>] <inputfile> <hashfile>"));
  EXPECT_LT(text.find("  help ["), text.find("  calc ["));
  EXPECT_LT(text.find("  calc ["), text.find("  verify ["));
  EXPECT_EQ(text.find("Args:"), std::string::npos);
  EXPECT_EQ(text.find("segmentsize"), std::string::npos);  // only in calc's usage
}

TEST_F(QuarnelHelp, HiddenOptionsAreNotListed) {
  for (const flags::command* c :
       {static_cast<const flags::command*>(nullptr), cmd("calc"), cmd("verify")}) {
    std::string text = flags::usageText(line.app, c);
    for (const char* hidden :
         {"--help-long=", "--help-man ", "--completion-bash", "--completion-script"}) {
      EXPECT_EQ(text.find(hidden), std::string::npos) << hidden;
    }
  }
}

TEST_F(QuarnelHelp, CalcUsage) {
  std::string text = flags::usageText(line.app, cmd("calc"));
  EXPECT_EQ(linesOf(text)[0], "usage: quarnel calc [<flags>] <inputfile> <hashtype>...");
  EXPECT_TRUE(hasLine(
      text, "  -s, --segmentsize=4G  Desired size of a single segment in bytes. Minimum 2M."));
  EXPECT_TRUE(hasLine(
      text, "  -o, --opref=OPREF     Specify prefix to replace default 'Hashes-<inputfile>'"));
  EXPECT_TRUE(hasLine(
      text, "  -h, --help            Show context-sensitive help (also try --help-long and"));
  EXPECT_TRUE(hasLine(text, "Args:"));
  EXPECT_TRUE(hasLine(text, "  <inputfile>  Input file to calculate segment hashes over."));
  EXPECT_NE(words(text).find(words(getCalcHashtypesHelpString())), std::string::npos);
  EXPECT_EQ(text.find("Commands:"), std::string::npos);
}

TEST_F(QuarnelHelp, VerifyUsage) {
  std::string text = flags::usageText(line.app, cmd("verify"));
  EXPECT_EQ(linesOf(text)[0], "usage: quarnel verify [<flags>] <inputfile> <hashfile>");
  EXPECT_TRUE(hasLine(text, "  -d, --diffname=DIFFNAME  Alternative file name for diff file."));
  EXPECT_TRUE(hasLine(text, "  <hashfile>   Existing csv files with segment hashes."));
  EXPECT_TRUE(
      hasLine(text, "If the number of mismatches is over 254, exit code remains 254 anyway."));
}

TEST_F(QuarnelHelp, HelpCommandUsage) {
  std::string text = flags::usageText(line.app, cmd("help"));
  EXPECT_EQ(linesOf(text)[0], "usage: quarnel help [<flags>] [<command>...]");
  EXPECT_TRUE(hasLine(text, "  [<command>]  Show help on command."));
}

TEST_F(QuarnelHelp, EveryLineFitsEightyColumnsAndNoTextIsLost) {
  std::vector<std::string> texts = {flags::usageText(line.app, nullptr), flags::longHelpText(line.app)};
  for (const flags::command& c : line.app.commands) texts.push_back(flags::usageText(line.app, &c));
  for (const std::string& text : texts) {
    for (const std::string& l : linesOf(text)) EXPECT_LE(l.size(), flags::kHelpWidth) << l;
    EXPECT_TRUE(text.ends_with("\n"));
    EXPECT_FALSE(text.ends_with("\n\n"));
  }
  std::string all = words(flags::longHelpText(line.app));
  for (const flags::command& c : line.app.commands) {
    EXPECT_NE(all.find(words(c.help)), std::string::npos) << c.name;
    for (const flags::option& o : c.options)
      EXPECT_NE(all.find(words(o.help)), std::string::npos) << o.name;
    for (const flags::argument& a : c.args)
      EXPECT_NE(all.find(words(a.help)), std::string::npos) << a.name;
  }
}

TEST_F(QuarnelHelp, LongHelpListsTheOptionsOfEveryCommand) {
  std::string text = flags::longHelpText(line.app);
  EXPECT_EQ(linesOf(text)[0], "usage: quarnel [<flags>] <command> [<args> ...]");
  EXPECT_TRUE(hasLine(
      text, "    -s, --segmentsize=4G  Desired size of a single segment in bytes. Minimum 2M."));
  EXPECT_TRUE(hasLine(text, "    -d, --diffname=DIFFNAME  Alternative file name for diff file."));
  EXPECT_TRUE(hasLine(text, "    <hashfile>   Existing csv files with segment hashes."));
}

TEST_F(QuarnelHelp, ManPageIsRoffWithEveryCommand) {
  std::string page = flags::manPageText(line.app);
  std::vector<std::string> lines = linesOf(page);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], ".TH \"quarnel\" \"1\" \"\" \"quarnel 1.0.0\" \"\"");
  for (const char* l :
       {".SH NAME", ".SH SYNOPSIS", ".SH DESCRIPTION", ".SH OPTIONS", ".SH COMMANDS",
        "\\fB\\-s, \\-\\-segmentsize=4G\\fR", "\\fB\\-o, \\-\\-opref=OPREF\\fR",
        "\\fBcalc [<flags>] <inputfile> <hashtype>...\\fR",
        "\\fBverify [<flags>] <inputfile> <hashfile>\\fR"}) {
    EXPECT_TRUE(hasLine(page, l)) << l;
  }
  const std::vector<std::string> macros = {".TH ", ".SH ", ".SS", ".TP", ".br", ".B "};
  for (const std::string& l : lines) {
    if (l.empty() || (l[0] != '.' && l[0] != '\'')) continue;
    bool known = false;
    for (const std::string& m : macros) known = known || l.starts_with(m);
    EXPECT_TRUE(known) << l;
  }
}

TEST(ManPage, EscapesBackslashesAndLeadingDots) {
  flags::application app = flags::makeApplication("t", "a\\b\n.dot\n'quote", "1");
  std::string page = flags::manPageText(app);
  EXPECT_NE(page.find("\na\\eb\n.br\n\\&.dot\n.br\n\\&'quote\n"), std::string::npos) << page;
}

TEST(CalcHashtypesHelp, NamesEveryHashType) {
  EXPECT_EQ(getCalcHashtypesHelpString(),
            "Hash type. At most two hashtypes can be specified. Valid hashtypes are md5, sha1, "
            "sha224, sha256, sha384, sha512.");
}

}  // namespace
