// A declarative command-line model and its parser. An application has
// options and commands; a command has options and positional arguments.
// The model is plain tables; parse() matches the words against it, hands the
// values to their holders and says what happens next: run a command, report
// an error, or print a text (help, version, completions) and exit.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "flags/value.h"

namespace flags {

// What a built-in option does when it is given.
enum class builtinAction {
  none,
  help,
  helpLong,
  helpMan,
  completionBash,
  completionScriptBash,
  completionScriptZsh,
  version,
};

struct option {
  std::string name{};  // long name, without dashes
  char shortName = 0;  // 0: no short form
  std::string help{};
  // Handed to the holder, before the given values, when the option is absent.
  std::optional<std::string> defaultText{};
  bool isBool = false;  // takes no value; the holder receives "true"
  std::string valueName{};  // shown as --name=VALUENAME; empty: the name in capitals
  // Set: the value may be left out (--name alone, never taking the next
  // word), and the holder then receives this; shown as --name[=VALUENAME].
  std::optional<std::string> bareValue{};
  bool hidden = false;
  bool repeatable = false;  // may be given more than once; the holder gets each value
  std::shared_ptr<valueHolder> value{};  // may be empty for built-ins
  builtinAction action = builtinAction::none;
  // Completion candidates for the value; empty: files. A hint "*.EXT"
  // stands for the files whose names end in .EXT (and folders).
  std::vector<std::string> hints{};
};

struct argument {
  std::string name{};
  std::string help{};
  bool required = false;
  bool collectsRest = false;             // takes every remaining positional word
  std::shared_ptr<valueHolder> value{};  // Set once per word
  std::vector<std::string> hints{};      // completion candidates; empty: files
};

struct command {
  std::string name{};
  std::string help{};
  std::vector<option> options{};
  std::vector<argument> args{};
  bool hidden = false;
  bool isHelpCommand = false;  // the built-in "help [<command>...]"
};

// A paragraph of a man page section written by hand; with a tag it is an
// indented entry below the tag in bold (an exit code, an example command).
struct manEntry {
  std::string tag{};
  std::string text{};  // plain text: line breaks are kept, roff is escaped
};

// A man page section beyond the generated ones, such as EXIT STATUS.
struct manSection {
  std::string title{};
  std::vector<manEntry> entries{};
};

struct application {
  std::string name{};
  std::string help{};
  std::string version{};
  std::vector<option> options{};
  std::vector<command> commands{};
  std::vector<manSection> manSections{};  // after the generated sections, in order

  // The option with the given built-in action; it must exist.
  option& builtin(builtinAction action);
  const command* findCommand(const std::string& name) const;
};

// An application with the built-in options (help, help-long, help-man,
// completion-bash, completion-script-bash, completion-script-zsh, version)
// and the built-in help command; short forms are left to the caller.
application makeApplication(const std::string& name, const std::string& help,
                            const std::string& version);

// Text to print and the exit code to end with.
struct exitRequest {
  std::string stdoutText{};
  std::string stderrText{};
  int code = 0;
};

struct parseResult {
  std::string command{};  // the selected command, when neither below is set
  Error err{};            // a parse error, to be reported by the caller
  // The error ends in the platform's own text (a file that cannot be
  // opened), not in a word the user typed.
  bool errEndsInSystemText = false;
  std::optional<exitRequest> exit{};
};

// Parses the words after the program path.
parseResult parse(const application& app, const std::vector<std::string>& words);

}  // namespace flags
