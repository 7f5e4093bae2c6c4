// Shell completion: the candidates for the word being typed, and bash and
// zsh scripts that ask the program for them with --completion-bash.
#pragma once

#include <string>
#include <vector>

#include "flags/parser.h"

namespace flags {

// Candidates for the last of words (the word being typed, possibly empty),
// given the words before it. Empty when the shell should complete file
// names: an option's value or a file argument.
std::vector<std::string> completionCandidates(const application& app,
                                              const std::vector<std::string>& words);

// Scripts to source in the shell; they complete the program's name.
std::string bashCompletionScript(const application& app);
std::string zshCompletionScript(const application& app);

}  // namespace flags
