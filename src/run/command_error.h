// Why a command ended without its result: the message of the fatal report
// that the program's top level writes for it. The commands never end the
// process themselves.
#pragma once

#include <optional>
#include <string>

struct commandError {
  std::string message;
  // Once the run is under way the progress line may stand on the console:
  // the report then begins with a newline, so that it has a line of its own.
  bool newlineFirst = false;
  // A line written after the report, saying what can be done next; the
  // report itself stays one line. Empty: none.
  std::string note{};
};

// Empty when the command finished.
using commandStatus = std::optional<commandError>;

inline commandError reportAsIs(std::string message) { return {std::move(message), false, {}}; }
inline commandError reportOnNewLine(std::string message) { return {std::move(message), true, {}}; }
