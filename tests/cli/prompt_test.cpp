#include "cli/prompt.h"

#include <gtest/gtest.h>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

#include <deque>

#include "base/fatal.h"
#include "base/process.h"
#include "testing/fatal_catcher.h"

namespace {

const std::string kQuestion = "File a.E01 will be interpreted as a raw file. Do you want to continue?";
const std::string kAsk = kQuestion + " (y/n): ";

// A console whose input is a script of lines; nullopt is the end of input.
class Prompt : public ::testing::Test, protected fatalCatcher {
 protected:
  bool ask(std::deque<std::optional<std::string>> lines) {
    input_ = std::move(lines);
    return askForConfirmation(
        kQuestion,
        [this]() -> std::optional<std::string> {
          if (input_.empty()) return std::nullopt;
          std::optional<std::string> line = input_.front();
          input_.pop_front();
          return line;
        },
        [this](const std::string& text) { output_ += text; });
  }

  std::deque<std::optional<std::string>> input_;
  std::string output_;
};

TEST_F(Prompt, OneWordInAnyCaseAnswers) {
  struct answerCase {
    std::string line;
    bool yes;
  };
  const answerCase cases[] = {
      {"y", true},    {"Y", true},  {"yes", true},    {"YES", true},       {"Yes", true},
      {"yEs", true},  {"n", false}, {"N", false},     {"no", false},       {"NO", false},
      {"No", false},  {"  yes\t", true}, {"no\r", false}, {" Y \r", true},
  };
  for (const answerCase& c : cases) {
    SCOPED_TRACE("answer \"" + c.line + "\"");
    output_.clear();
    EXPECT_EQ(ask({c.line}), c.yes);
    EXPECT_EQ(output_, kAsk);
    EXPECT_TRUE(input_.empty());
  }
}

TEST_F(Prompt, OtherWordsAskAgain) {
  EXPECT_FALSE(ask({"maybe", "ja", "NO"}));
  EXPECT_EQ(output_, kAsk + "Please type y/n\n" + kAsk + "Please type y/n\n" + kAsk);
}

TEST_F(Prompt, NoUsableWordIsFatal) {
  const std::deque<std::optional<std::string>> scripts[] = {
      {""}, {"   "}, {"\r"}, {"yes please"}, {"y n"}, {std::nullopt}, {"maybe", std::nullopt},
  };
  for (const auto& script : scripts) {
    SCOPED_TRACE("first line \"" + script.front().value_or("<end of input>") + "\"");
    EXPECT_EQ(reportOf([&] { ask(script); }), "quarnel: error: expected confirmation\n");
  }
}

// The console overload reads standard input and writes standard output.
TEST(PromptDeathTest, UsesTheConsole) {
  setFatalHookForTesting(nullptr);
  auto askWithStdin = [](const std::string& typed) {
    int fds[2];
#ifdef _WIN32
    if (::_pipe(fds, 4096, _O_BINARY) != 0) ::_exit(90);
#else
    if (::pipe(fds) != 0) ::_exit(90);
#endif
    if (::write(fds[1], typed.data(), typed.size()) != static_cast<ssize_t>(typed.size())) {
      ::_exit(91);
    }
    ::close(fds[1]);
    ::dup2(fds[0], 0);
    ::dup2(2, 1);
    platform::exitNow(askForConfirmation("Go on?") ? 3 : 4);
  };
  EXPECT_EXIT(askWithStdin("maybe\r\nYes\r\n"), ::testing::ExitedWithCode(3),
              "^Go on\\? \\(y/n\\): Please type y/n\nGo on\\? \\(y/n\\): $");
  EXPECT_EXIT(askWithStdin("no\n"), ::testing::ExitedWithCode(4), "^Go on\\? \\(y/n\\): $");
  EXPECT_EXIT(askWithStdin(""), ::testing::ExitedWithCode(255),
              "^Go on\\? \\(y/n\\): .*: error: expected confirmation\n$");
}

}  // namespace
