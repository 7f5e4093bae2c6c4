#include "flags/completion.h"

#include <gtest/gtest.h>

#include "cli/definition.h"

namespace {

using words = std::vector<std::string>;

struct completionCase {
  words sofar;  // the last word is the one being typed
  words candidates;
};

TEST(Completion, CandidatesForTheWordBeingTyped) {
  commandLine line;
  const std::vector<completionCase> cases = {
      {{}, {"help", "calc", "verify"}},
      {{""}, {"help", "calc", "verify"}},
      {{"c"}, {"calc"}},
      {{"-"}, {"--help", "--version"}},
      {{"--v"}, {"--version"}},
      {{"calc", "-"}, {"--help", "--version", "--segmentsize", "--opref"}},
      {{"calc", "--s"}, {"--segmentsize"}},
      {{"verify", "--"}, {"--help", "--version", "--diffname"}},
      {{"calc", ""}, {}},        // a file name: left to the shell
      {{"calc", "-s", ""}, {}},  // an option's value
      {{"calc", "--opref", "x"}, {}},
      {{"calc", "img", ""}, {"md5", "sha1", "sha224", "sha256", "sha384", "sha512"}},
      {{"calc", "-s", "2G", "img", "md5", "sha2"}, {"sha224", "sha256"}},
      {{"calc", "--", "img", "-"}, {}},
      {{"verify", "img", ""}, {}},
      {{"help", ""}, {"help", "calc", "verify"}},
      {{"help", "v"}, {"verify"}},
      {{"bogus", ""}, {}},
      {{"--nope", ""}, {}},
  };
  for (const completionCase& c : cases) {
    EXPECT_EQ(flags::completionCandidates(line.app, c.sofar), c.candidates)
        << testing::PrintToString(c.sofar);
  }
}

TEST(Completion, ScriptsRegisterForTheProgramName) {
  commandLine line;
  std::string bash = flags::bashCompletionScript(line.app);
  EXPECT_NE(bash.find("\ncomplete -F _quarnel_bash_complete -o default -o bashdefault quarnel\n"),
            std::string::npos);
  std::string zsh = flags::zshCompletionScript(line.app);
  EXPECT_TRUE(zsh.starts_with("#compdef quarnel\n"));
  EXPECT_TRUE(zsh.ends_with("\ncompdef _quarnel quarnel\n"));
}

}  // namespace
