// Matches command-line words against an application model: long and short
// options (grouped, with attached or following values), "--", the command
// word and the positional arguments. No value is applied here.
#pragma once

#include <string>
#include <vector>

#include "base/error.h"
#include "flags/parser.h"

namespace flags {

// One matched option, command word or positional word, in command-line order.
struct element {
  const option* opt = nullptr;
  const command* cmd = nullptr;
  const argument* arg = nullptr;
  std::string text{};  // the option's value or the word
};

struct matchResult {
  std::vector<element> elements{};
  const command* selected = nullptr;
  Error err{};  // the first matching error; the words after it are not matched
  // Set when the words ended where this option still wanted its value.
  const option* pendingValue = nullptr;
};

matchResult matchWords(const application& app, const std::vector<std::string>& words);

// A word in double quotes, with quotes, backslashes and control characters
// escaped: "expected command but got \"x\"".
std::string quoteWord(const std::string& word);

}  // namespace flags
