#include "flags/completion.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "flags/matcher.h"

namespace flags {
namespace {

void addOptions(const std::vector<option>& options, std::vector<std::string>& out) {
  for (const option& opt : options) {
    if (!opt.hidden) out.push_back("--" + opt.name);
  }
}

std::vector<std::string> commandNames(const application& app) {
  std::vector<std::string> names;
  for (const command& cmd : app.commands) {
    if (!cmd.hidden) names.push_back(cmd.name);
  }
  return names;
}

// The hints of the argument that the next positional word would fill.
std::vector<std::string> argumentHints(const application& app, const matchResult& m) {
  // The argument of the help command is itself a command name.
  if (m.selected->isHelpCommand) return commandNames(app);
  size_t filled = 0;
  for (const element& e : m.elements) {
    // An argument that collects the rest is never counted as filled, so its hints are offered
    // again for each further word. With FILE and a collecting REST, the words "a b c" give 1, the
    // index of REST.
    if (e.arg && !e.arg->collectsRest) filled++;
  }
  if (filled >= m.selected->args.size()) return {};
  return m.selected->args[filled].hints;
}

// The option that a word names, with or without its value ("--name",
// "--name=", "-c"); nullptr for any other word.
const option* optionNamed(const application& app, const matchResult& m, const std::string& word) {
  std::string name = word.substr(0, word.find('='));
  for (const std::vector<option>* options : {&app.options, m.selected ? &m.selected->options : nullptr}) {
    if (!options) continue;
    for (const option& opt : *options) {
      if (name == "--" + opt.name || (opt.shortName && name == std::string{'-', opt.shortName})) return &opt;
    }
  }
  return nullptr;
}

// The value hints when the word being typed is an option's value: after
// "--name" or "-c", or after "--name=" in the same word; the words before
// the option select the command whose options count.
std::optional<std::vector<std::string>> valueHints(const application& app, const std::vector<std::string>& before,
                                                   const std::string& current) {
  if (current.starts_with("--") && current.find('=') != std::string::npos) {
    const option* opt = optionNamed(app, matchWords(app, before), current);
    if (!opt || opt->isBool) return std::vector<std::string>{};
    std::vector<std::string> values;
    std::string given = current.substr(0, current.find('=') + 1);
    for (const std::string& hint : opt->hints) values.push_back(hint.starts_with("*.") ? hint : given + hint);
    return values;
  }
  if (before.empty() || !before.back().starts_with("-") || before.back().find('=') != std::string::npos) {
    return std::nullopt;
  }
  std::vector<std::string> ahead(before.begin(), before.end() - 1);
  const option* opt = optionNamed(app, matchWords(app, ahead), before.back());
  if (!opt || opt->isBool || opt->bareValue || opt->action != builtinAction::none) return std::nullopt;
  return opt->hints;
}

std::vector<std::string> withPrefix(const std::vector<std::string>& items,
                                    const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& item : items) {
    if (item.starts_with(prefix)) out.push_back(item);
  }
  return out;
}

// A shell function name made of the application's name.
std::string functionName(const application& app) {
  // "my-app" becomes "_my_app"; the leading underscore keeps the name valid even if the
  // application's begins with a digit.
  std::string name = "_";
  for (char c : app.name) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

// The script with @APP@ replaced by the application's name and @FN@ by the name
// of its completion function.
std::string fillScript(std::string script, const application& app) {
  const std::pair<std::string, std::string> fills[] = {{"@FN@", functionName(app)},
                                                       {"@APP@", app.name}};
  for (const auto& [from, to] : fills) {
    for (size_t pos = script.find(from); pos != std::string::npos; pos = script.find(from, pos)) {
      script.replace(pos, from.size(), to);
      // The search goes on after the inserted text, so a name that contains the marker cannot make
      // the loop endless.
      pos += to.size();
    }
  }
  return script;
}

}  // namespace

std::vector<std::string> completionCandidates(const application& app,
                                              const std::vector<std::string>& words) {
  std::string current = words.empty() ? std::string() : words.back();
  std::vector<std::string> before(words.begin(), words.empty() ? words.end() : words.end() - 1);
  bool optionsEnded = std::find(before.begin(), before.end(), "--") != before.end();
  if (!optionsEnded) {
    if (std::optional<std::vector<std::string>> values = valueHints(app, before, current)) {
      // File patterns stand as they are: the shell matches them to files.
      bool patterns = std::any_of(values->begin(), values->end(), [](const std::string& h) { return h.starts_with("*."); });
      return patterns ? *values : withPrefix(*values, current);
    }
  }
  matchResult m = matchWords(app, before);
  if (m.err) return {};
  std::vector<std::string> items;
  if (current.starts_with("-") && !optionsEnded) {
    addOptions(app.options, items);
    if (m.selected) addOptions(m.selected->options, items);
  } else {
    items = m.selected ? argumentHints(app, m) : commandNames(app);
  }
  return withPrefix(items, current);
}

std::string bashCompletionScript(const application& app) {
  return fillScript(R"sh(# bash completion for @APP@; load it with
#   source <(@APP@ --completion-script-bash)
@FN@_bash_complete() {
  local cur="${COMP_WORDS[COMP_CWORD]}"
  local IFS=$'\n'
  local candidates
  candidates=$("${COMP_WORDS[0]}" --completion-bash "${COMP_WORDS[@]:1:COMP_CWORD}" 2>/dev/null)
  if [[ "${candidates}" == "*."* ]]; then
    # File patterns (*.html): the files that match, and folders.
    local endings="${candidates//\*./}"
    endings="${endings//$'\n'/|}"
    local extglobWas=$(shopt -p extglob)
    shopt -s extglob
    COMPREPLY=( $(compgen -f -X "!*.@(${endings})" -- "${cur}") $(compgen -d -- "${cur}") )
    eval "${extglobWas}"
    return
  fi
  COMPREPLY=( $(compgen -W "${candidates}" -- "${cur}") )
}
complete -F @FN@_bash_complete -o default -o bashdefault @APP@
)sh",
                    app);
}

std::string zshCompletionScript(const application& app) {
  return fillScript(R"sh(#compdef @APP@
# zsh completion for @APP@; after compinit, load it with
#   source <(@APP@ --completion-script-zsh)
@FN@() {
  local -a candidates
  candidates=("${(@f)$("${words[1]}" --completion-bash "${(@)words[2,CURRENT]}" 2>/dev/null)}")
  candidates=(${candidates:#})
  if [[ "${candidates[1]-}" == "*."* ]]; then
    # File patterns (*.html): the files that match, and folders.
    local endings="${(j:|:)${candidates#\*.}}"
    _files -g "*.(${endings})"
  elif (( ${#candidates} )); then
    compadd -- "${candidates[@]}"
  else
    _files
  fi
}
# Autoloaded from fpath, this file is the body of @FN@: complete at once.
if [[ "${funcstack[1]-}" == @FN@ ]]; then @FN@ "$@"; else compdef @FN@ @APP@; fi
)sh",
                    app);
}

}  // namespace flags
