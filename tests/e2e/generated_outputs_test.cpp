// The generated outputs of the command line, used through the shell: the
// long help, the man page and the bash and zsh completion scripts.
#include <gtest/gtest.h>

#include "e2e/run_util.h"

namespace {

// The generated outputs on standard output, used through the shell.
class Generated : public ::testing::Test {
 protected:
  // Why a test that needs program cannot run here; empty when it can.
  static std::string missing(const std::string& program) {
#ifdef _WIN32
    return program + " and a POSIX shell are not part of Windows";
#else
    if (dir.runProgram("/bin/sh", {"sh", "-c", "command -v " + program}).code == 0) return "";
    return program + " is not installed";
#endif
  }
  // Runs a shell script in which $Q is the binary under test.
  static runResult sh(const std::string& shell, const std::string& script) {
    return dir.runProgram("/usr/bin/env", {"env", "Q=" + quarnelBinary(), shell, "-c", script});
  }
  static inline runDir dir;
};

TEST_F(Generated, LongHelpListsEveryCommandWithItsFlags) {
  runResult r = dir.run({"--help-long"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(r.out.starts_with("usage: quarnel [<flags>] <command> [<args> ...]\n"));
  for (const char* line :
       {"\n  calc [<flags>] <inputfile> <hashtype>...\n",
        "\n    -s, --segmentsize=4G    Desired size of a single segment in bytes. Minimum\n",
        "\n    -o, --opref=OPREF       Specify prefix to replace default\n",
        "\n    -b, --bad-sectors=stop  What an unreadable sector does: stop (the default)\n",
        "\n    -d, --diffname=DIFFNAME  Alternative file name for diff file.\n",
        "\n    <hashfile>   Existing csv files with segment hashes.\n"}) {
    EXPECT_NE(r.out.find(line), std::string::npos) << line;
  }
}

TEST_F(Generated, ManPageRendersWithoutWarnings) {
  if (std::string why = missing("man"); !why.empty()) GTEST_SKIP() << why;
  runResult r = sh("sh", "\"$Q\" --help-man | MANWIDTH=80 man --warnings -l - 2>&1 >/dev/null");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "");
  r = sh("sh", "\"$Q\" --help-man | MANWIDTH=80 man -l - 2>/dev/null | col -b");
  EXPECT_NE(r.out.find("quarnel - Calculates segment hashes"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("-s, --segmentsize=4G"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("verify [<flags>] <inputfile> <hashfile>"), std::string::npos) << r.out;
}

struct completionCase {
  std::string words;  // COMP_WORDS after the program
  int cword;
  std::string candidates;
};

TEST_F(Generated, BashScriptCompletesCommandsFlagsAndHashNames) {
  if (std::string why = missing("bash"); !why.empty()) GTEST_SKIP() << why;
  const std::vector<completionCase> cases = {
      {"''", 1, "help\ncalc\nverify\nacquire\ncompare\n"},
      {"ve", 1, "verify\n"},
      {"--v", 1, "--version\n"},
      {"calc --s", 2, "--segmentsize\n"},
      {"calc -", 2,
       "--help\n--version\n--segmentsize\n--opref\n--jobs\n--whole\n--log\n--bad-sectors\n--report\n--explain\n--media\n--yes\n--quiet\n--resume\n--blocks\n"},
      {"verify --d", 2, "--diffname\n"},
      {"verify --c", 2, "--complete\n"},
      {"calc img.dd sha2", 3, "sha224\nsha256\n"},
      {"calc -s ''", 3, ""},
      {"help c", 2, "calc\ncompare\n"},
  };
  for (const completionCase& c : cases) {
    runResult r = sh("bash", "source <(\"$Q\" --completion-script-bash) && COMP_WORDS=(\"$Q\" " +
                                 c.words + ") && COMP_CWORD=" + std::to_string(c.cword) +
                                 "; _quarnel_bash_complete; printf '%s\\n' \"${COMPREPLY[@]}\"");
    EXPECT_EQ(r.out, c.candidates.empty() ? "\n" : c.candidates) << c.words;
    EXPECT_EQ(r.code, 0) << r.err;
  }
  runResult r = sh("bash", "source <(\"$Q\" --completion-script-bash) && complete -p quarnel");
  EXPECT_EQ(r.out, "complete -o bashdefault -o default -F _quarnel_bash_complete quarnel\n");
}

TEST_F(Generated, ZshScriptOffersTheSameCandidates) {
  if (std::string why = missing("zsh"); !why.empty()) GTEST_SKIP() << why;
  // The completion system's builtins are replaced by ones that print.
  std::string stubs =
      "compdef() { :; }; compadd() { shift; print -l -- \"$@\"; }; _files() { print FILES; }; ";
  const std::vector<completionCase> cases = {
      {"calc --s", 3, "--segmentsize\n"},
      {"calc img.dd ''", 4, "md5\nsha1\nsha224\nsha256\nsha384\nsha512\n"},
      {"calc ''", 3, "FILES\n"},
  };
  for (const completionCase& c : cases) {
    runResult r =
        sh("zsh", stubs + "source <(\"$Q\" --completion-script-zsh) && words=(\"$Q\" " + c.words +
                      ") && CURRENT=" + std::to_string(c.cword) + " && _quarnel");
    EXPECT_EQ(r.out, c.candidates) << c.words;
    EXPECT_EQ(r.code, 0) << r.err;
  }
}

TEST_F(Generated, CompletionCandidatesForTheWordsSoFar) {
  runResult r = dir.run({"--completion-bash", "calc", "--o"});
  EXPECT_EQ(r.out, "--opref\n");
  EXPECT_EQ(r.code, 0);
  r = dir.run({"--completion-bash", "calc", "x", "m"});
  EXPECT_EQ(r.out, "md5\n");
}

}  // namespace
