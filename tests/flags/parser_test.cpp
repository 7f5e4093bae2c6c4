#include "flags/parser.h"

#include <gtest/gtest.h>

#include "flags/argfile.h"
#include "flags/help.h"
#include "flags/holders.h"
#include "flags/manpage.h"
#include "flags/matcher.h"
#include "testing/scratch_dir.h"
#include "testing/system_text.h"

namespace {

using words = std::vector<std::string>;

// Logs every Set as "tag=text"; refuses the text "bad".
class recorder : public flags::valueHolder {
 public:
  recorder(std::vector<std::string>& log, std::string tag) : log_(log), tag_(std::move(tag)) {}
  Error Set(const std::string& text) override {
    // Logged before the refusal, so a rejected value still shows up as the last entry of the log.
    log_.push_back(tag_ + "=" + text);
    if (text == "bad") return "bad value for " + tag_;
    return std::nullopt;
  }
  std::string String() const override { return std::string(); }

 private:
  std::vector<std::string>& log_;
  std::string tag_;
};

// tool [-h] [-v] run [-s SIZE] [-n NAME] [-q] <first> <rest>...
//                other [-o OUT] [-t TAG]... <one> [<two>]
class Parser : public ::testing::Test {
 protected:
  Parser() : app(flags::makeApplication("tool", "A tool.", "2.5")) {
    app.builtin(flags::builtinAction::help).shortName = 'h';
    app.builtin(flags::builtinAction::version).shortName = 'v';
    app.commands.push_back(
        {.name = "run",
         .help = "Runs.",
         .options = {{.name = "size", .shortName = 's', .defaultText = "4G", .value = rec("size")},
                     {.name = "name", .shortName = 'n', .value = rec("name")},
                     {.name = "quiet", .shortName = 'q', .isBool = true, .value = rec("quiet")}},
         .args = {{.name = "first", .required = true, .value = rec("first")},
                  {.name = "rest", .required = true, .collectsRest = true, .value = rec("rest")}}});
    app.commands.push_back({.name = "other",
                            .help = "Other.",
                            .options = {{.name = "out", .shortName = 'o', .value = rec("out")},
                                        {.name = "tag", .shortName = 't', .repeatable = true, .value = rec("tag")},
                                        {.name = "map", .valueName = "SIZE", .bareValue = "64K", .value = rec("map")}},
                            .args = {{.name = "one", .required = true, .value = rec("one")},
                                     {.name = "two", .value = rec("two")}}});
  }

  std::shared_ptr<flags::valueHolder> rec(const std::string& tag) {
    return std::make_shared<recorder>(log, tag);
  }

  flags::parseResult parse(const words& w) { return flags::parse(app, w); }

  std::vector<std::string> log;
  flags::application app;
};

struct grammarCase {
  words given;
  std::vector<std::string> sets;  // Set calls in order
};

TEST_F(Parser, GrammarHandsEveryValueToItsHolder) {
  const std::vector<grammarCase> cases = {
      {{"run", "a", "b"}, {"size=4G", "first=a", "rest=b"}},
      {{"run", "--size=2G", "a", "b", "c"}, {"size=2G", "first=a", "rest=b", "rest=c"}},
      {{"run", "--size", "2G", "a", "b"}, {"size=2G", "first=a", "rest=b"}},
      {{"run", "-s2G", "a", "b"}, {"size=2G", "first=a", "rest=b"}},
      {{"run", "-s", "2G", "a", "b"}, {"size=2G", "first=a", "rest=b"}},
      {{"run", "-qs2G", "a", "b"}, {"quiet=true", "size=2G", "first=a", "rest=b"}},
      {{"run", "--name=", "a", "b"}, {"size=4G", "name=", "first=a", "rest=b"}},
      {{"run", "--name=x=y", "a", "b"}, {"size=4G", "name=x=y", "first=a", "rest=b"}},
      {{"run", "-n", "-", "a", "b"}, {"size=4G", "name=-", "first=a", "rest=b"}},
      {{"run", "a", "-q", "b", "--name", "n"},
       {"size=4G", "first=a", "quiet=true", "rest=b", "name=n"}},
      {{"run", "--", "-q", "--size=1"}, {"size=4G", "first=-q", "rest=--size=1"}},
      {{"run", "a", "--", "--", "b"}, {"size=4G", "first=a", "rest=--", "rest=b"}},
      {{"other", "x"}, {"one=x"}},
      {{"other", "-o", "o", "x", "y"}, {"out=o", "one=x", "two=y"}},
      {{"other", "-t", "a", "x", "--tag=b", "-tc"}, {"tag=a", "one=x", "tag=b", "tag=c"}},
      // A value that may be left out never takes the next word.
      {{"other", "--map", "x"}, {"map=64K", "one=x"}},
      {{"other", "--map=4K", "x"}, {"map=4K", "one=x"}},
      {{"other", "x", "--map"}, {"one=x", "map=64K"}},
  };
  for (const grammarCase& c : cases) {
    log.clear();
    flags::parseResult r = parse(c.given);
    EXPECT_FALSE(r.err) << testing::PrintToString(c.given) << ": " << r.err.value_or("");
    EXPECT_FALSE(r.exit) << testing::PrintToString(c.given);
    EXPECT_EQ(r.command, c.given[0]);
    EXPECT_EQ(log, c.sets) << testing::PrintToString(c.given);
  }
}

struct errorCase {
  words given;
  std::string err;
};

TEST_F(Parser, ErrorMessages) {
  // An option of a command is unknown until that command has been named, which is why -s before
  // run fails. Short and long forms count as the same option when repeats are refused. A word with
  // a leading dash is not taken as a missing value, and of several surplus words the first is
  // reported. The two bytes of a non-ASCII letter are reported together as one flag.
  const std::vector<errorCase> cases = {
      {{"--nope"}, "unknown long flag '--nope'"},
      {{"--nope=3"}, "unknown long flag '--nope'"},
      {{"-z"}, "unknown short flag '-z'"},
      {{"run", "-qz", "a", "b"}, "unknown short flag '-z'"},
      {{"run", "-\xc3\xa9", "a", "b"}, "unknown short flag '-\xc3\xa9'"},
      {{"-s", "2G", "run", "a", "b"}, "unknown short flag '-s'"},
      {{"--size=2G", "run", "a", "b"}, "unknown long flag '--size'"},
      {{"other", "--size=2G", "x"}, "unknown long flag '--size'"},
      {{"run", "a", "b", "--size"}, "expected argument for flag '--size'"},
      {{"run", "a", "b", "-s"}, "expected argument for flag '-s'"},
      {{"run", "-s", "-q", "a", "b"}, "expected argument for flag '-s'"},
      {{"run", "--size", "--", "a", "b"}, "expected argument for flag '--size'"},
      {{"run", "-s", "1G", "-s", "2G", "a", "b"}, "flag 'size' cannot be repeated"},
      {{"run", "--size=1G", "-s2G", "a", "b"}, "flag 'size' cannot be repeated"},
      {{"run", "-qq", "a", "b"}, "flag 'quiet' cannot be repeated"},
      {{"other", "-t", "a", "-o", "1", "--out=2", "x"}, "flag 'out' cannot be repeated"},
      {{"nope"}, "expected command but got \"nope\""},
      {{"a\"b\\c\n"}, "expected command but got \"a\\\"b\\\\c\\n\""},
      {{"other", "x", "y", "z", "w"}, "unexpected z"},
      {{"run"}, "required argument 'first' not provided"},
      {{"run", "a"}, "required argument 'rest' not provided"},
      {{"other"}, "required argument 'one' not provided"},
      {{"run", "bad", "b"}, "bad value for first"},
      {{"run", "-s", "bad", "a", "b"}, "bad value for size"},
      {{"run", "--quiet=true", "a", "b"}, "flag '--quiet' takes no value"},
  };
  for (const errorCase& c : cases) {
    flags::parseResult r = parse(c.given);
    // The placeholder turns a missing error into a readable mismatch and avoids reading an empty
    // optional.
    EXPECT_EQ(r.err.value_or("<none>"), c.err) << testing::PrintToString(c.given);
    EXPECT_FALSE(r.exit) << testing::PrintToString(c.given);
  }
}

TEST_F(Parser, ValuesAfterTheFirstFailureAreNotApplied) {
  // The refused value is logged, but x and y never reach their holders.
  parse({"other", "-o", "bad", "x", "y"});
  EXPECT_EQ(log, (std::vector<std::string>{"out=bad"}));
}

TEST_F(Parser, DefaultsOnlyForTheSelectedCommandAndOnlyWhenAbsent) {
  parse({"other", "x"});
  EXPECT_EQ(log, (std::vector<std::string>{"one=x"}));
  log.clear();
  // The option comes last here and still suppresses its default, so the parser must know all given
  // options before it sets any defaults.
  parse({"run", "a", "b", "--size", "1M"});
  EXPECT_EQ(log, (std::vector<std::string>{"first=a", "rest=b", "size=1M"}));
  log.clear();
  parse({"run", "a", "b"});
  EXPECT_EQ(log.front(), "size=4G");  // before any given value
}

TEST_F(Parser, WordsAfterAMatchingErrorAreNotApplied) {
  flags::parseResult r = parse({"other", "x", "--nope", "y"});
  EXPECT_EQ(*r.err, "unknown long flag '--nope'");
  // The value matched before the unknown flag was still applied; the word after it was not.
  EXPECT_EQ(log, (std::vector<std::string>{"one=x"}));
}

// The steps after matching decide in a fixed order which outcome wins.
struct orderCase {
  words given;
  std::string err;          // expected error, or empty
  // Compared as a prefix, which keeps the rows short; an empty one matches any text.
  std::string stderrStart;  // expected start of stderr when exiting
  int code = 0;
};

TEST_F(Parser, OutcomeOrder) {
  std::string usage = "usage: tool [<flags>] <command> [<args> ...]\n";
  std::string runUsage = "usage: tool run [<flags>] <first> <rest>...\n";
  // A version flag wins over a later unknown flag and over a refused value, but not over an
  // unknown flag before it. Help wins over a refused value but loses to an unknown flag wherever
  // that stands. The help command is more lenient: "help run --nope" still prints the usage of
  // run. Asking it for an unknown command exits with code 1, and no words at all print the
  // program's usage.
  const std::vector<orderCase> cases = {
      {{"--version", "--nope"}, "", "2.5\n", 0},
      {{"-v", "-z"}, "", "2.5\n", 0},
      {{"--nope", "--version"}, "unknown long flag '--nope'", "", 0},
      {{"run", "bad", "--version"}, "", "2.5\n", 0},
      {{"run", "bad", "--help"}, "", runUsage, 0},
      {{"run", "bad", "-h"}, "", runUsage, 0},
      {{"run", "-h", "--nope"}, "unknown long flag '--nope'", "", 0},
      {{"run", "bad", "--nope"}, "unknown long flag '--nope'", "", 0},
      {{"run", "bad"}, "bad value for first", "", 0},
      {{"run", "-h"}, "", runUsage, 0},
      {{"-h", "run"}, "", runUsage, 0},
      {{"-h"}, "", usage, 0},
      {{"-h", "-h"}, "", usage, 0},
      {{}, "", usage, 0},
      {{"--"}, "", usage, 0},
      {{"help"}, "", usage, 0},
      {{"help", "run"}, "", runUsage, 0},
      {{"help", "run", "--nope"}, "", runUsage, 0},
      {{"help", "nope"}, "", "tool: error: expected command but got \"nope\"\n", 1},
      {{"help", "run", "other"}, "", "tool: error: expected command but got \"other\"\n", 1},
  };
  for (const orderCase& c : cases) {
    flags::parseResult r = parse(c.given);
    std::string where = testing::PrintToString(c.given);
    // A row that expects an error must not ask for an exit as well.
    if (!c.err.empty()) {
      EXPECT_EQ(r.err.value_or("<none>"), c.err) << where;
      EXPECT_FALSE(r.exit) << where;
      continue;
    }
    // Has to stop the test on failure, since the following lines read the exit value.
    ASSERT_TRUE(r.exit) << where << ": " << r.err.value_or("");
    EXPECT_EQ(r.exit->stderrText.substr(0, c.stderrStart.size()), c.stderrStart) << where;
    EXPECT_EQ(r.exit->stdoutText, "") << where;
    EXPECT_EQ(r.exit->code, c.code) << where;
  }
}

TEST_F(Parser, HelpUsageIsTheWholeUsageText) {
  flags::parseResult r = parse({"help", "other"});
  ASSERT_TRUE(r.exit);
  // Compares the complete text, where the table of outcomes looks only at the start.
  EXPECT_EQ(r.exit->stderrText, flags::usageText(app, app.findCommand("other")));
}

// These texts are meant to be redirected into a file or a pipe, so they go to standard output,
// unlike usage and version, which go to standard error.
TEST_F(Parser, GeneratedOutputsGoToStandardOutput) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"--help-long", flags::longHelpText(app)},
      {"--help-man", flags::manPageText(app)},
  };
  for (const auto& [flag, text] : cases) {
    // The unknown flag behind the option must not turn the output into an error.
    flags::parseResult r = parse({flag, "--nope"});
    ASSERT_TRUE(r.exit) << flag;
    EXPECT_EQ(r.exit->stdoutText, text);
    EXPECT_EQ(r.exit->stderrText, "");
    EXPECT_EQ(r.exit->code, 0);
  }
  for (const char* flag : {"--completion-script-bash", "--completion-script-zsh"}) {
    flags::parseResult r = parse({flag});
    ASSERT_TRUE(r.exit) << flag;
    // The script has to call the program back with this flag to get its candidates.
    EXPECT_NE(r.exit->stdoutText.find("--completion-bash"), std::string::npos) << flag;
    const std::string& text = r.exit->stdoutText;  // the last line completes "tool"
    EXPECT_TRUE(text.ends_with(" tool\n") || text.ends_with(" tool; fi\n")) << flag;
  }
}

TEST_F(Parser, CompletionBashListsCandidatesInsteadOfParsing) {
  flags::parseResult r = parse({"--completion-bash", "r"});
  ASSERT_TRUE(r.exit);
  EXPECT_EQ(r.exit->stdoutText, "run\n");
  // Words before the flag count too: run selects the command, so its options are offered for
  // "--s".
  r = parse({"run", "--completion-bash", "--s"});
  ASSERT_TRUE(r.exit);
  EXPECT_EQ(r.exit->stdoutText, "--size\n");
  // Listing candidates sets nothing, not even the default of size.
  EXPECT_TRUE(log.empty());
  // After "--" it is an ordinary word.
  EXPECT_EQ(parse({"run", "--", "--completion-bash", "b"}).command, "run");
}

TEST(QuoteWord, EscapesLikeAQuotedLiteral) {
  EXPECT_EQ(flags::quoteWord("x"), "\"x\"");
  EXPECT_EQ(flags::quoteWord(""), "\"\"");
  // A tab has a short escape of its own; other control bytes, including 0x7f, are written as \x
  // with two hex digits.
  EXPECT_EQ(flags::quoteWord("a\tb\x01\x7f"), "\"a\\tb\\x01\\x7f\"");
  // Bytes of UTF-8 letters are passed through unescaped.
  EXPECT_EQ(flags::quoteWord("gr\xc3\xbc\xc3\x9f"), "\"gr\xc3\xbc\xc3\x9f\"");
}

class ArgFiles : public Parser {
 protected:
  std::string write(const std::string& name, const std::string& content) { return dir.write(name, content); }

  scratchDir dir;
};

TEST_F(ArgFiles, WordsComeFromTheLinesOfTheFile) {
  // Each line is one word: "a b" is not split at the space, and the empty line becomes an empty
  // word. Lines starting with # are skipped, so -q is never set. The word "last" follows those of
  // the file and ends up in rest.
  std::string path = write("args", "# a comment\nrun\r\n-s\n2G\n#-q\na b\n\n");
  flags::parseResult r = parse({"@" + path, "last"});
  EXPECT_FALSE(r.err) << *r.err;
  EXPECT_EQ(log, (std::vector<std::string>{"size=2G", "first=a b", "rest=", "rest=last"}));
}

TEST_F(ArgFiles, AnUnreadableFileIsAParseError) {
  std::string missing = dir.absolute("missing");
  EXPECT_EQ(parse({"run", "@" + missing}).err.value_or(""),
            "open " + missing + ": " + notFoundText());
  EXPECT_EQ(parse({"--version", "@" + dir.path()}).err.value_or(""),
            "read " + dir.path() + ": " + directoryNotReadableText());
  EXPECT_TRUE(parse({"run", "@" + missing}).errEndsInSystemText) << "the system's text ends it";
}

// Only a failure that ends in the platform's text is marked so: the
// report may then drop that text's closing full stop, never one the user
// typed.
TEST_F(ArgFiles, OnlyAFailedOpenEndsInTheSystemsText) {
  std::unique_ptr<inputFile> opened;
  for (flags::command& c : app.commands) {
    if (c.name == "other") c.args[1].value = std::make_shared<flags::fileValue>(opened);
  }
  std::string missing = dir.absolute("missing.");
  const struct {
    words given;
    bool systemText;
  } cases[] = {
      {{"other", "x", missing}, true},
      {{"@" + missing}, true},
      {{"other", "x", "y", "z."}, false},
      {{"run", "-s", "bad", "a", "b"}, false},
      {{"--nope."}, false},
      {{"run", "-s", "1.", "-s", "2.", "a", "b"}, false},
  };
  for (const auto& c : cases) {
    flags::parseResult r = parse(c.given);
    ASSERT_TRUE(r.err) << testing::PrintToString(c.given);
    EXPECT_EQ(r.errEndsInSystemText, c.systemText) << *r.err;
  }
}

TEST(ArgFileWords, SplitsLinesAndSkipsComments) {
  EXPECT_EQ(flags::argFileWords(""), words{});
  EXPECT_EQ(flags::argFileWords("a"), words{"a"});
  // A newline at the end closes the last line and does not add an empty word.
  EXPECT_EQ(flags::argFileWords("a\n"), words{"a"});
  EXPECT_EQ(flags::argFileWords("a\r\nb\r\n"), (words{"a", "b"}));
  // Only a # in the first column starts a comment; with a space before it, the line is a word and
  // keeps that space.
  EXPECT_EQ(flags::argFileWords("#x\n #y\n\n"), (words{" #y", ""}));
}

}  // namespace
