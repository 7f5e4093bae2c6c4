#include "flags/help.h"

#include "base/strings.h"
#include "flags/textlayout.h"

namespace flags {
namespace {

constexpr size_t kListIndent = 2;
constexpr size_t kCommandHelpIndent = 4;

// Each argument brings its own leading blank, so the result can be appended directly to a command
// name and is empty without arguments. An optional argument that collects the rest reads "
// [<command>...]".
std::string argsSummary(const std::vector<argument>& args) {
  std::string out;
  for (const argument& arg : args) {
    std::string name = "<" + arg.name + ">" + (arg.collectsRest ? "..." : "");
    out += " " + (arg.required ? name : "[" + name + "]");
  }
  return out;
}

std::vector<columnRow> optionRows(const std::vector<option>& options) {
  std::vector<columnRow> rows;
  for (const option& opt : options) {
    if (!opt.hidden) rows.push_back({optionLabel(opt), opt.help});
  }
  return rows;
}

std::vector<columnRow> argumentRows(const std::vector<argument>& args) {
  std::vector<columnRow> rows;
  for (const argument& arg : args) rows.push_back({argumentLabel(arg), arg.help});
  return rows;
}

// Without rows the title is dropped too, so callers may pass a list whose options are all hidden.
std::string section(const std::string& title, const std::vector<columnRow>& rows) {
  if (rows.empty()) return std::string();
  return "\n" + title + "\n" + twoColumns(rows, kListIndent, kHelpWidth);
}

// One command in the Commands section; long adds its options and arguments.
std::string commandEntry(const command& cmd, bool detailed) {
  std::string out = "  " + commandSummary(cmd) + "\n";
  out += indentedText(cmd.help, kCommandHelpIndent, kHelpWidth);
  if (!detailed) return out;
  std::vector<columnRow> opts = optionRows(cmd.options);
  if (!opts.empty()) out += "\n" + twoColumns(opts, kCommandHelpIndent, kHelpWidth);
  if (!cmd.args.empty())
    out += "\n" + twoColumns(argumentRows(cmd.args), kCommandHelpIndent, kHelpWidth);
  return out;
}

std::string commandsSection(const application& app, bool detailed) {
  std::string out;
  for (const command& cmd : app.commands) {
    if (cmd.hidden) continue;
    // The heading is written only with the first visible command, so it does not appear when all
    // are hidden. Later entries are parted by a blank line.
    out += (out.empty() ? "\nCommands:\n" : "\n") + commandEntry(cmd, detailed);
  }
  return out;
}

std::string applicationHelp(const application& app, bool detailed) {
  std::string out = usageLine(app, nullptr) + "\n\n" + indentedText(app.help, 0, kHelpWidth);
  out += section("Flags:", optionRows(app.options));
  return out + commandsSection(app, detailed);
}

}  // namespace

bool hasVisibleOptions(const std::vector<option>& options) {
  for (const option& opt : options) {
    if (!opt.hidden) return true;
  }
  return false;
}

std::string usageLine(const application& app, const command* selected) {
  return "usage: " + app.name + " " + usageTail(app, selected);
}

std::string usageTail(const application& app, const command* selected) {
  // Visible options of the application count here even if the command has none of its own;
  // commandSummary looks at the command's options alone.
  bool flags = hasVisibleOptions(app.options) || (selected && hasVisibleOptions(selected->options));
  std::string flagsSummary = flags ? "[<flags>]" : "";
  if (!selected) return flagsSummary + (flags ? " " : "") + "<command> [<args> ...]";
  return selected->name + (flags ? " " + flagsSummary : "") + argsSummary(selected->args);
}

std::string commandSummary(const command& cmd) {
  return cmd.name + (hasVisibleOptions(cmd.options) ? " [<flags>]" : "") + argsSummary(cmd.args);
}

std::string optionLabel(const option& opt, bool aligned) {
  std::string label = opt.shortName ? std::string("-") + opt.shortName + ", "
                      : aligned     ? "    "
                                    : "";
  label += "--" + opt.name;
  if (opt.isBool) return label;
  std::string valueName = opt.valueName.empty() ? upperCase(opt.name) : opt.valueName;
  if (opt.bareValue) return label + "[=" + valueName + "]";
  bool hasDefault = opt.defaultText && !opt.defaultText->empty();
  if (hasDefault) return label + "=" + *opt.defaultText;
  return label + "=" + valueName;
}

std::string argumentLabel(const argument& arg) {
  std::string name = "<" + arg.name + ">";
  return arg.required ? name : "[" + name + "]";
}

std::string usageText(const application& app, const command* selected) {
  if (!selected) return applicationHelp(app, false);
  std::string out = usageLine(app, selected) + "\n\n" + indentedText(selected->help, 0, kHelpWidth);
  std::vector<columnRow> flags = optionRows(app.options);
  std::vector<columnRow> own = optionRows(selected->options);
  // Both groups go into one list so that they share a single column width.
  flags.insert(flags.end(), own.begin(), own.end());
  out += section("Flags:", flags);
  return out + section("Args:", argumentRows(selected->args));
}

std::string longHelpText(const application& app) { return applicationHelp(app, true); }

}  // namespace flags
