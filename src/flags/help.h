// Help texts generated from the command-line model: the usage of the whole
// application or of one command, and the long help with every command's
// options and arguments.
#pragma once

#include <string>

#include "flags/parser.h"

namespace flags {

// Help output is laid out for this many columns.
constexpr size_t kHelpWidth = 80;

// The usage of the application (selected null) or of one command.
std::string usageText(const application& app, const command* selected);
std::string longHelpText(const application& app);

// Pieces shared with the man page.
// What follows the application's name in the usage line:
// "[<flags>] <command> [<args> ...]" or "calc [<flags>] <inputfile> ...".
std::string usageTail(const application& app, const command* selected);
// "usage: ", the application's name and the tail.
std::string usageLine(const application& app, const command* selected);
// "[<flags>]" and the arguments of a command, as in "calc [<flags>] <inputfile> <hashtype>...".
std::string commandSummary(const command& cmd);
// "-s, --segmentsize=4G"; without a short form "--name" after four blanks
// when aligned, else alone.
std::string optionLabel(const option& opt, bool aligned = true);
// "<inputfile>", "[<command>]".
std::string argumentLabel(const argument& arg);
bool hasVisibleOptions(const std::vector<option>& options);

}  // namespace flags
