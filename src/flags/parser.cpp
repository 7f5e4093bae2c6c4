// After the words are matched, the outcome is decided in a fixed order:
// defaults, values, built-in actions, the matching error, the help option,
// the first failed value, a missing argument, a missing command.
#include "flags/parser.h"

#include <set>

#include "flags/argfile.h"
#include "flags/completion.h"
#include "flags/help.h"
#include "flags/manpage.h"
#include "flags/matcher.h"

namespace flags {
namespace {

constexpr const char* kCompletionBash = "--completion-bash";

parseResult exitWith(std::string out, std::string err, int code) {
  return {.exit = exitRequest{std::move(out), std::move(err), code}};
}

// Compares addresses, which works because the elements point into the same model that the options
// are read from.
bool isGiven(const matchResult& m, const option& opt) {
  for (const element& e : m.elements) {
    if (e.opt == &opt) return true;
  }
  return false;
}

Error applyDefaultsOf(const std::vector<option>& options, const matchResult& m) {
  for (const option& opt : options) {
    // A given option skips its default; otherwise a list holder, which appends on each Set, would
    // hold the default as well as the given words.
    if (!opt.defaultText || !opt.value || isGiven(m, opt)) continue;
    if (Error err = opt.value->Set(*opt.defaultText)) return err;
  }
  return std::nullopt;
}

// Only the options of the application and of the selected command get
// their defaults.
Error applyDefaults(const application& app, const matchResult& m) {
  if (Error err = applyDefaultsOf(app.options, m)) return err;
  return m.selected ? applyDefaultsOf(m.selected->options, m) : std::nullopt;
}

// Command words have no holder and give null, as do options declared without one.
valueHolder* holderOf(const element& e) {
  if (e.opt) return e.opt->value.get();
  return e.arg ? e.arg->value.get() : nullptr;
}

// A failed value, held back until the built-in actions have run.
struct heldFailure {
  Error err;
  bool systemText = false;  // it ends in the platform's text, not the user's
};

// In command-line order; the first failure stops.
heldFailure applyValues(const matchResult& m) {
  std::set<const option*> seen;
  for (const element& e : m.elements) {
    if (e.opt && !e.opt->repeatable && !seen.insert(e.opt).second) {
      return {"flag '" + e.opt->name + "' cannot be repeated"};
    }
    valueHolder* holder = holderOf(e);
    if (!holder) continue;
    if (Error err = holder->Set(e.text)) return {err, holder->failsWithSystemText()};
  }
  return {};
}

// "help [<command>...]": the usage of the command its words name.
parseResult helpCommand(const application& app, const matchResult& m) {
  const command* named = nullptr;
  for (const element& e : m.elements) {
    if (!e.arg || !e.arg->collectsRest) continue;
    // Once a command has been named, found is forced to null, so a further word is an error: "help
    // calc extra" reports "extra". Without words named stays null and the application's usage is
    // shown.
    const command* found = named ? nullptr : app.findCommand(e.text);
    if (!found) {
      return exitWith(
          "", app.name + ": error: expected command but got " + quoteWord(e.text) + "\n", 1);
    }
    named = found;
  }
  // Usage goes to stderr although the exit code is 0; the long help, the man page and the scripts
  // go to stdout.
  return exitWith("", usageText(app, named), 0);
}

std::optional<parseResult> builtinOutput(const application& app, builtinAction action) {
  switch (action) {
    case builtinAction::version:
      return exitWith("", app.version + "\n", 0);
    case builtinAction::helpLong:
      return exitWith(longHelpText(app), "", 0);
    case builtinAction::helpMan:
      return exitWith(manPageText(app), "", 0);
    case builtinAction::completionScriptBash:
      return exitWith(bashCompletionScript(app), "", 0);
    case builtinAction::completionScriptZsh:
      return exitWith(zshCompletionScript(app), "", 0);
    default:
      // The help option ends up here because parse decides it later, through helpRequested, once a
      // matching error has been ruled out.
      return std::nullopt;
  }
}

// The first element with an output wins, in command-line order: "--version help" prints the
// version, while "help --version" runs the help command.
std::optional<parseResult> runBuiltinActions(const application& app, const matchResult& m) {
  for (const element& e : m.elements) {
    if (e.cmd && e.cmd->isHelpCommand) return helpCommand(app, m);
    if (!e.opt) continue;
    if (std::optional<parseResult> out = builtinOutput(app, e.opt->action)) return out;
  }
  return std::nullopt;
}

bool helpRequested(const matchResult& m) {
  for (const element& e : m.elements) {
    if (e.opt && e.opt->action == builtinAction::help) return true;
  }
  return false;
}

Error missingArgument(const matchResult& m) {
  // Without a command there is nothing to check; parse then falls through to the application's
  // usage.
  if (!m.selected) return std::nullopt;
  for (const argument& arg : m.selected->args) {
    if (!arg.required) continue;
    bool given = false;
    // An argument counts as given when any element points to it, even if the word is empty.
    for (const element& e : m.elements) given = given || e.arg == &arg;
    if (!given) return "required argument '" + arg.name + "' not provided";
  }
  return std::nullopt;
}

// The words before "--" with "--completion-bash" removed, if it is there.
std::optional<std::vector<std::string>> completionRequest(const std::vector<std::string>& words) {
  std::vector<std::string> rest;
  bool requested = false;
  for (const std::string& w : words) {
    // Only the first occurrence is removed, so a second one stays among the words. A request with
    // no other words gives an empty list, which differs from nullopt, the answer for no request.
    if (w == kCompletionBash && !requested) {
      requested = true;
    } else {
      rest.push_back(w);
    }
  }
  if (!requested) return std::nullopt;
  return rest;
}

// Tells which comes first. For "-- --completion-bash" the result is true, and parse treats the
// second word as an ordinary one.
bool endsOptionsBefore(const std::vector<std::string>& words, const std::string& word) {
  for (const std::string& w : words) {
    if (w == "--") return true;
    if (w == word) return false;
  }
  return false;
}

std::string lines(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& item : items) out += item + "\n";
  return out;
}

}  // namespace

// The reference points into the options vector, so adding options later may invalidate it; finish
// using it first.
option& application::builtin(builtinAction action) {
  for (option& opt : options) {
    if (opt.action == action) return opt;
  }
  return options.front();
}

// Names must match exactly, and hidden commands are found too. The pointer is valid only while the
// commands vector is not changed.
const command* application::findCommand(const std::string& name) const {
  for (const command& cmd : commands) {
    if (cmd.name == name) return &cmd;
  }
  return nullptr;
}

application makeApplication(const std::string& name, const std::string& help,
                            const std::string& version) {
  application app{.name = name, .help = help, .version = version};
  // The built-ins have neither a holder nor a default; they take effect only through their action,
  // which is looked up after matching.
  app.options = {
      {.name = "help",
       .help = "Show context-sensitive help (also try --help-long and --help-man).",
       .isBool = true,
       .action = builtinAction::help},
      {.name = "help-long",
       .help = "Generate long help.",
       .isBool = true,
       .hidden = true,
       .action = builtinAction::helpLong},
      {.name = "help-man",
       .help = "Generate a man page.",
       .isBool = true,
       .hidden = true,
       .action = builtinAction::helpMan},
      {.name = "completion-bash",
       .help = "Output possible completions for the given args.",
       .isBool = true,
       .hidden = true,
       .action = builtinAction::completionBash},
      {.name = "completion-script-bash",
       .help = "Generate completion script for bash.",
       .isBool = true,
       .hidden = true,
       .action = builtinAction::completionScriptBash},
      {.name = "completion-script-zsh",
       .help = "Generate completion script for ZSH.",
       .isBool = true,
       .hidden = true,
       .action = builtinAction::completionScriptZsh},
      {.name = "version",
       .help = "Show application version.",
       .isBool = true,
       .action = builtinAction::version},
  };
  // The argument is optional, so "help" alone is accepted. It collects the rest, so surplus words
  // reach helpCommand, which words the error, instead of failing in the matcher.
  app.commands.push_back(
      {.name = "help",
       .help = "Show help.",
       .args = {{.name = "command", .help = "Show help on command.", .collectsRest = true}},
       .isHelpCommand = true});
  return app;
}

parseResult parse(const application& app, const std::vector<std::string>& words) {
  std::optional<std::vector<std::string>> sofar = completionRequest(words);
  if (sofar && !endsOptionsBefore(words, kCompletionBash)) {
    return exitWith(lines(completionCandidates(app, *sofar)), "", 0);
  }
  std::vector<std::string> expanded = words;
  // An argument file that cannot be read fails with the platform's text.
  if (Error err = expandArgFiles(expanded)) return {.err = err, .errEndsInSystemText = true};
  matchResult m = matchWords(app, expanded);
  heldFailure held{applyDefaults(app, m)};
  if (!held.err) held = applyValues(m);
  if (std::optional<parseResult> out = runBuiltinActions(app, m)) return *out;
  if (m.err) return {.err = m.err};
  if (helpRequested(m)) return exitWith("", usageText(app, m.selected), 0);
  if (held.err) return {.err = held.err, .errEndsInSystemText = held.systemText};
  if (Error err = missingArgument(m)) return {.err = err};
  if (!m.selected) return exitWith("", usageText(app, nullptr), 0);
  return {.command = m.selected->name};
}

}  // namespace flags
