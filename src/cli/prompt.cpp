// The yes/no prompt: one word per line, asked again until it is y, yes, n or
// no in any letter case.
#include "cli/prompt.h"

#include <vector>

#include "base/fatal.h"
#include "base/console.h"
#include "base/strings.h"

namespace {

// A carriage return counts as a blank, so CR LF and LF line ends read alike.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::vector<std::string> wordsOf(const std::string& line) {
  std::vector<std::string> words;
  std::string current;
  for (char c : line) {
    if (!isBlank(c)) {
      current.push_back(c);
    } else if (!current.empty()) {
      words.push_back(current);
      current.clear();
    }
  }
  if (!current.empty()) words.push_back(current);
  return words;
}

// The one word of the next line; an empty line, several words or the end of
// input end the process.
std::string readAnswer(const lineReader& readLine) {
  std::optional<std::string> line = readLine();
  if (!line) fatal("expected confirmation");
  std::vector<std::string> words = wordsOf(*line);
  if (words.size() != 1) fatal("expected confirmation");
  return words[0];
}

}  // namespace

bool askForConfirmation(const std::string& question) {
  return askForConfirmation(question, platform::readStdinLine, platform::writeStdout);
}

bool askForConfirmation(const std::string& question, const lineReader& readLine,
                        const textWriter& write) {
  for (;;) {
    write(question + " (y/n): ");
    std::string response = lowerCase(readAnswer(readLine));
    if (response == "y" || response == "yes") return true;
    if (response == "n" || response == "no") return false;
    write("Please type y/n\n");
  }
}
