// The yes/no prompt on the console.
#pragma once

#include <functional>
#include <optional>
#include <string>

using lineReader = std::function<std::optional<std::string>()>;
using textWriter = std::function<void(const std::string&)>;

// Asks on standard output and reads standard input until y/yes/n/no.
bool askForConfirmation(const std::string& question);
bool askForConfirmation(const std::string& question, const lineReader& readLine,
                        const textWriter& write);
