#include "flags/completion.h"

#include <gtest/gtest.h>

#include "flags/example_app.h"

namespace {

using words = std::vector<std::string>;

struct completionCase {
  words sofar;  // the last word is the one being typed
  words candidates;
};

TEST(Completion, CandidatesForTheWordBeingTyped) {
  exampleApp tool;
  const std::vector<completionCase> cases = {
      {{}, {"help", "pack", "check"}},
      {{""}, {"help", "pack", "check"}},
      {{"p"}, {"pack"}},
      {{"-"}, {"--help", "--version"}},
      {{"--v"}, {"--version"}},
      {{"pack", "-"}, {"--help", "--version", "--size", "--out"}},  // --secret is hidden
      {{"pack", "--s"}, {"--size"}},
      {{"check", "--"}, {"--help", "--version", "--report"}},
      {{"pack", ""}, {}},        // a file name: left to the shell
      {{"pack", "-s", ""}, {"2M", "2G", "4G"}},  // an option's value
      {{"pack", "--size", "2"}, {"2M", "2G"}},
      {{"pack", "--size=4"}, {"--size=4G"}},
      {{"pack", "-o", ""}, {}},  // a value without hints: a file name
      {{"pack", "--out="}, {}},
      {{"check", "-r", "x"}, {"*.txt", "*.md"}},  // patterns: the shell lists the files
      {{"check", "--report=x"}, {"*.txt", "*.md"}},
      {{"pack", "-s", "2G", "-"}, {"--help", "--version", "--size", "--out"}},
      {{"pack", "--", "-s", ""}, {"alpha", "beta", "betamax"}},  // -s is the input there
      {{"pack", "--out", "x"}, {}},
      {{"pack", "img", ""}, {"alpha", "beta", "betamax"}},
      {{"pack", "-s", "2G", "img", "alpha", "bet"}, {"beta", "betamax"}},
      {{"pack", "--", "img", "-"}, {}},
      {{"check", "img", ""}, {}},
      {{"help", ""}, {"help", "pack", "check"}},
      {{"help", "c"}, {"check"}},
      {{"bogus", ""}, {}},
      {{"--nope", ""}, {}},
  };
  for (const completionCase& c : cases) {
    EXPECT_EQ(flags::completionCandidates(tool.app, c.sofar), c.candidates)
        << testing::PrintToString(c.sofar);
  }
}

TEST(Completion, ScriptsRegisterForTheProgramName) {
  exampleApp tool;
  std::string bash = flags::bashCompletionScript(tool.app);
  EXPECT_NE(bash.find("\ncomplete -F _tool_bash_complete -o default -o bashdefault tool\n"),
            std::string::npos);
  std::string zsh = flags::zshCompletionScript(tool.app);
  EXPECT_TRUE(zsh.starts_with("#compdef tool\n"));
  EXPECT_TRUE(zsh.ends_with(" _tool \"$@\"; else compdef _tool tool; fi\n"));
}

}  // namespace
