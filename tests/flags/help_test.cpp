#include "flags/help.h"

#include <gtest/gtest.h>

#include <sstream>

#include "flags/example_app.h"
#include "flags/manpage.h"
#include "flags/textlayout.h"
#include "testing/text_lines.h"

namespace {

// The words of a text, wherever it was broken into lines.
std::string words(const std::string& text) {
  // Reading word by word skips newlines and column padding alike, so a help text wrapped over
  // several indented lines compares equal to its source.
  std::istringstream in(text);
  std::string out;
  for (std::string w; in >> w;) out += (out.empty() ? "" : " ") + w;
  return out;
}

TEST(WrapText, BreaksBetweenWordsWithinTheWidth) {
  // "aa bb" has five characters and fills the width exactly; with a width of 4 it has to break.
  EXPECT_EQ(flags::wrapText("aa bb cc", 5), (std::vector<std::string>{"aa bb", "cc"}));
  EXPECT_EQ(flags::wrapText("aa bb cc", 4), (std::vector<std::string>{"aa", "bb", "cc"}));
  // A word longer than the width stays whole on a line of its own.
  EXPECT_EQ(flags::wrapText("abcdefg hi", 4), (std::vector<std::string>{"abcdefg", "hi"}));
  EXPECT_EQ(flags::wrapText("a\nb c", 80), (std::vector<std::string>{"a", "b c"}));
  // Line breaks in the source are kept, so an empty line between paragraphs survives, and an empty
  // text still gives one line.
  EXPECT_EQ(flags::wrapText("a\n\nb", 80), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_EQ(flags::wrapText("", 80), (std::vector<std::string>{""}));
}

TEST(TwoColumns, AlignsTheRightColumnBesideTheWidestLeftEntry) {
  // The widest left entry has 6 characters; with the indent of 2 and a gap of 2 the right column
  // starts at 10 and has 20 left. "one two three four" takes 18, so "five" moves to the next line,
  // aligned under "one".
  std::string text =
      flags::twoColumns({{"-a", "one two three four five six"}, {"--long", "x"}}, 2, 30);
  EXPECT_EQ(text,
            "  -a      one two three four\n"
            "          five six\n"
            "  --long  x\n");
}

TEST(TwoColumns, ANarrowRightColumnGoesBelow) {
  // The left entry has 24 characters, which would leave 12 of the 40 columns for the right one.
  // That counts as too narrow even though "help text" would fit, so the text goes below with a
  // deeper indent.
  std::string text = flags::twoColumns({{"--a-very-long-left-entry", "help text"}}, 2, 40);
  EXPECT_EQ(text, "  --a-very-long-left-entry\n      help text\n");
}

class Help : public ::testing::Test {
 protected:
  const flags::command* cmd(const std::string& name) { return tool.app.findCommand(name); }
  exampleApp tool;
};

TEST_F(Help, ApplicationUsage) {
  // A null command asks for the usage of the whole program.
  std::string text = flags::usageText(tool.app, nullptr);
  std::vector<std::string> lines = linesOf(text);
  // Stops the test here if lines are missing, because the next checks index the first four.
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "usage: tool [<flags>] <command> [<args> ...]");
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2], "Packs an input file into chunks of a chosen size and checks a packed input");
  EXPECT_EQ(lines[3], "against its list of chunks.");
  EXPECT_TRUE(hasLine(text, "Example: tool pack input.img alpha"));
  EXPECT_TRUE(hasLine(text, "Flags:"));
  EXPECT_TRUE(hasLine(text, "  -v, --version  Show application version."));
  EXPECT_TRUE(hasLine(text, "Commands:"));
  EXPECT_TRUE(hasLine(text, "  help [<command>...]"));
  EXPECT_TRUE(hasLine(text, "    Show help."));
  EXPECT_TRUE(hasLine(text, "  pack [<flags>] <input> <kind>..."));
  EXPECT_TRUE(hasLine(text, "  check [<flags>] <input> <list>"));
  // The commands are listed in the order they were added, with the built-in help first.
  EXPECT_LT(text.find("  help ["), text.find("  pack ["));
  EXPECT_LT(text.find("  pack ["), text.find("  check ["));
  EXPECT_EQ(text.find("Args:"), std::string::npos);
  EXPECT_EQ(text.find("--size"), std::string::npos);  // only in pack's usage
}

TEST_F(Help, HiddenOptionsAreNotListed) {
  for (const flags::command* c :
       {static_cast<const flags::command*>(nullptr), cmd("pack"), cmd("check")}) {
    std::string text = flags::usageText(tool.app, c);
    // The description of --help mentions --help-long, so a search for that bare name would succeed
    // even when the option is not listed.
    for (const char* hidden : {"--help-long=", "--help-man ", "--completion-bash",
                               "--completion-script", "--secret"}) {
      EXPECT_EQ(text.find(hidden), std::string::npos) << hidden;
    }
  }
}

TEST_F(Help, CommandUsageListsItsOptionsAndArguments) {
  std::string text = flags::usageText(tool.app, cmd("pack"));
  EXPECT_EQ(linesOf(text)[0], "usage: tool pack [<flags>] <input> <kind>...");
  // The value after "=" is the default when there is one, otherwise the option's name in capitals,
  // as in --out=OUT. The entry for --help is padded to the 13 characters of "-s, --size=4G".
  EXPECT_TRUE(hasLine(
      text, "  -s, --size=4G  Size of one chunk in bytes, with an optional unit suffix such"));
  EXPECT_TRUE(hasLine(text, "  -o, --out=OUT  Prefix of the output files."));
  EXPECT_TRUE(hasLine(
      text, "  -h, --help     Show context-sensitive help (also try --help-long and"));
  EXPECT_TRUE(hasLine(text, "Args:"));
  EXPECT_TRUE(hasLine(text, "  <input>  Input file to pack."));
  // The help of the second argument is too long for one line, so it is compared word by word and
  // not as a line.
  EXPECT_NE(words(text).find(words(cmd("pack")->args[1].help)), std::string::npos);
  EXPECT_EQ(text.find("Commands:"), std::string::npos);
}

TEST_F(Help, LineBreaksOfACommandsHelpAreKept) {
  std::string text = flags::usageText(tool.app, cmd("check"));
  EXPECT_EQ(linesOf(text)[0], "usage: tool check [<flags>] <input> <list>");
  EXPECT_TRUE(hasLine(text, "  -r, --report=REPORT  Name of the report."));
  EXPECT_TRUE(hasLine(text, "  <list>   List of chunks."));
  EXPECT_TRUE(hasLine(text, "The exit code counts the chunks that differ."));
  EXPECT_TRUE(hasLine(text, "It stays 9 above nine."));
}

TEST_F(Help, HelpCommandUsage) {
  std::string text = flags::usageText(tool.app, cmd("help"));
  EXPECT_EQ(linesOf(text)[0], "usage: tool help [<flags>] [<command>...]");
  // The dots for repetition appear in the usage line but not in this list, while the brackets of
  // an optional argument appear in both.
  EXPECT_TRUE(hasLine(text, "  [<command>]  Show help on command."));
}

// Covers the program's usage, the long help and the usage of each command. The first loop checks
// the shape of every text, the second that wrapping dropped no words from the long help.
TEST_F(Help, EveryLineFitsEightyColumnsAndNoTextIsLost) {
  std::vector<std::string> texts = {flags::usageText(tool.app, nullptr),
                                    flags::longHelpText(tool.app)};
  for (const flags::command& c : tool.app.commands) texts.push_back(flags::usageText(tool.app, &c));
  for (const std::string& text : texts) {
    for (const std::string& l : linesOf(text)) EXPECT_LE(l.size(), flags::kHelpWidth) << l;
    // Together these two demand exactly one newline at the end.
    EXPECT_TRUE(text.ends_with("\n"));
    EXPECT_FALSE(text.ends_with("\n\n"));
  }
  std::string all = words(flags::longHelpText(tool.app));
  for (const flags::command& c : tool.app.commands) {
    EXPECT_NE(all.find(words(c.help)), std::string::npos) << c.name;
    for (const flags::option& o : c.options) {
      if (o.hidden) continue;
      EXPECT_NE(all.find(words(o.help)), std::string::npos) << o.name;
    }
    for (const flags::argument& a : c.args)
      EXPECT_NE(all.find(words(a.help)), std::string::npos) << a.name;
  }
}

// The long help shows the same entries as a command's own usage, indented by two more columns.
TEST_F(Help, LongHelpListsTheOptionsOfEveryCommand) {
  std::string text = flags::longHelpText(tool.app);
  EXPECT_EQ(linesOf(text)[0], "usage: tool [<flags>] <command> [<args> ...]");
  EXPECT_TRUE(hasLine(
      text, "    -s, --size=4G  Size of one chunk in bytes, with an optional unit suffix such"));
  EXPECT_TRUE(hasLine(text, "    -r, --report=REPORT  Name of the report."));
  EXPECT_TRUE(hasLine(text, "    <list>   List of chunks."));
}

// Every line that starts with a control character is one of the macros the
// generator writes.
void expectKnownMacros(const std::string& page) {
  // Matched as prefixes: the entries that end in a space must be followed by an argument.
  const std::vector<std::string> macros = {".TH ", ".SH ", ".SS", ".TP", ".PP", ".br", ".B "};
  for (const std::string& l : linesOf(page)) {
    // Roff reads a line as a request only if it starts with a dot or an apostrophe. Text escaped
    // with \& starts with a backslash and is passed over here as ordinary text.
    if (l.empty() || (l[0] != '.' && l[0] != '\'')) continue;
    bool known = false;
    for (const std::string& m : macros) known = known || l.starts_with(m);
    EXPECT_TRUE(known) << l;
  }
}

TEST_F(Help, ManPageIsRoffWithEveryCommand) {
  std::string page = flags::manPageText(tool.app);
  std::vector<std::string> lines = linesOf(page);
  ASSERT_FALSE(lines.empty());
  // The arguments are the title, the manual section, an empty date, the program with its version,
  // and an empty manual name.
  EXPECT_EQ(lines[0], ".TH \"tool\" \"1\" \"\" \"tool 2.5\" \"\"");
  // Hyphens in option names are written as \- so that roff sets a real minus sign, which can be
  // copied into a shell.
  for (const char* l :
       {".SH NAME", ".SH SYNOPSIS", ".SH DESCRIPTION", ".SH OPTIONS", ".SH COMMANDS",
        "\\fB\\-s, \\-\\-size=4G\\fR", "\\fB\\-o, \\-\\-out=OUT\\fR",
        "\\fBpack [<flags>] <input> <kind>...\\fR", "\\fBcheck [<flags>] <input> <list>\\fR"}) {
    EXPECT_TRUE(hasLine(page, l)) << l;
  }
  EXPECT_EQ(page.find("secret"), std::string::npos);
  expectKnownMacros(page);
}

TEST(ManPage, EscapesBackslashesAndLeadingDots) {
  // The backslash becomes \e, and each line break becomes a .br request. The lines that start with
  // a dot or an apostrophe get the zero-width \& in front, without which roff would take them for
  // requests and drop the text.
  flags::application app = flags::makeApplication("t", "a\\b\n.dot\n'quote", "1");
  std::string page = flags::manPageText(app);
  EXPECT_NE(page.find("\na\\eb\n.br\n\\&.dot\n.br\n\\&'quote\n"), std::string::npos) << page;
}

TEST(ManPage, ExtraSectionsFollowTheGeneratedOnesEscaped) {
  flags::application app = flags::makeApplication("t", "Does it.", "1");
  app.commands.push_back({.name = "run", .help = "Runs."});
  // An entry with a label becomes a .TP item with the label in bold, one without becomes a .PP
  // paragraph. A quote is written as \(dq in a heading, since the heading itself stands in quotes,
  // but stays plain in the body. A section without entries still gets its heading.
  app.manSections = {
      {"EXIT \"STATUS\"", {{"0", "done"}, {"1-9", ".first\n'second\nback\\slash -x"}}},
      {"SEE ALSO", {{"", "dd(1)"}, {"", "\"quoted\""}}},
      {"EMPTY", {}},
  };
  std::string page = flags::manPageText(app);
  // The searched text is 16 characters long, so the tail starts right behind the last command.
  // Comparing the whole tail also shows that nothing follows the extra sections.
  std::string tail = page.substr(page.find("\\fBrun\\fR\nRuns.\n") + 16);
  EXPECT_EQ(tail,
            ".SH \"EXIT \\(dqSTATUS\\(dq\"\n"
            ".TP\n\\fB0\\fR\ndone\n"
            ".TP\n\\fB1\\-9\\fR\n\\&.first\n.br\n\\&'second\n.br\nback\\eslash \\-x\n"
            ".SH \"SEE ALSO\"\n"
            ".PP\ndd(1)\n"
            ".PP\n\"quoted\"\n"
            ".SH \"EMPTY\"\n");
  expectKnownMacros(page);
}

}  // namespace

namespace {

// A value that may be left out is shown in brackets; none shows a default.
TEST(HelpLabel, AnOptionalValueIsShownInBrackets) {
  flags::option bare{.name = "blocks", .valueName = "SIZE", .bareValue = "64K"};
  EXPECT_EQ(flags::optionLabel(bare, false), "--blocks[=SIZE]");
  flags::option unnamed{.name = "map", .bareValue = "x"};
  EXPECT_EQ(flags::optionLabel(unnamed, true), "    --map[=MAP]");
}

}  // namespace
