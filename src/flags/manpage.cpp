/*
 * Renders the application model as roff source, one string per heading, entry or paragraph, joined
 * in page order by manPageText. Model text passes through roffLine before it is joined to the
 * markup, because the markup itself contains backslashes that must not be escaped. Labels and
 * summaries come from the help functions, so the page and the help output name options alike.
 */
#include "flags/manpage.h"

#include <vector>

#include "flags/help.h"

namespace flags {
namespace {

// Backslashes are escaped and every "-" is the minus sign that users type in
// options; a line that would start with a control character is guarded with
// the zero-width "\&".
std::string roffLine(const std::string& line) {
  std::string out;
  for (char c : line) {
    // One pass over the input keeps the backslashes added here from being escaped again: "a-b"
    // becomes "a\-b".
    out += c == '\\' ? std::string("\\e") : c == '-' ? std::string("\\-") : std::string(1, c);
  }
  // The guard goes on after the escaping, since its own backslash has to reach roff unchanged.
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out = "\\&" + out;
  return out;
}

// Line breaks of the help text are kept as breaks.
std::string roffParagraph(const std::string& text) {
  std::string out;
  size_t start = 0;
  for (;;) {
    size_t end = text.find('\n', start);
    // At the last line end is npos, and substr cuts the oversized length to what is left. The text
    // "a\nb" gives "a", ".br" and "b" on three lines; an empty text gives one empty line.
    out += roffLine(text.substr(start, end - start)) + "\n";
    if (end == std::string::npos) return out;
    out += ".br\n";
    start = end + 1;
  }
}

std::string roffEntry(const std::string& label, const std::string& help) {
  return ".TP\n\\fB" + roffLine(label) + "\\fR\n" + roffParagraph(help);
}

std::string optionEntries(const std::vector<option>& options) {
  std::string out;
  for (const option& opt : options) {
    if (!opt.hidden) out += roffEntry(optionLabel(opt, false), opt.help);
  }
  return out;
}

std::string commandEntry(const command& cmd) {
  std::string out =
      ".SS\n\\fB" + roffLine(commandSummary(cmd)) + "\\fR\n" + roffParagraph(cmd.help);
  out += optionEntries(cmd.options);
  for (const argument& arg : cmd.args) out += roffEntry(argumentLabel(arg), arg.help);
  return out;
}

// A macro's argument in double quotes; a quote inside is the \(dq glyph.
std::string quotedArgument(const std::string& text) {
  std::string out;
  // Quotes are replaced after roffLine has run; the other way round, the backslash of "\(dq" would
  // be escaped and the glyph name printed as text.
  for (char c : roffLine(text)) out += c == '"' ? std::string("\\(dq") : std::string(1, c);
  return "\"" + out + "\"";
}

std::string manEntryText(const manEntry& entry) {
  if (entry.tag.empty()) return ".PP\n" + roffParagraph(entry.text);
  return roffEntry(entry.tag, entry.text);
}

std::string manSectionText(const manSection& section) {
  std::string out = ".SH " + quotedArgument(section.title) + "\n";
  for (const manEntry& entry : section.entries) out += manEntryText(entry);
  return out;
}

// Without a line break find returns npos and substr returns the whole text.
std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

}  // namespace

std::string manPageText(const application& app) {
  // The third field of .TH is the date, which stays empty.
  std::string out = ".TH \"" + roffLine(app.name) + "\" \"1\" \"\" \"" +
                    roffLine(app.name + " " + app.version) + "\" \"\"\n";
  out += ".SH NAME\n" + roffLine(app.name) + " \\- " + roffLine(firstLine(app.help)) + "\n";
  out += ".SH SYNOPSIS\n.B " + roffLine(app.name) + "\n" + roffLine(usageTail(app, nullptr)) + "\n";
  out += ".SH DESCRIPTION\n" + roffParagraph(app.help);
  // The heading depends on visible options, so a model with only hidden ones gets no empty
  // section.
  if (hasVisibleOptions(app.options)) out += ".SH OPTIONS\n" + optionEntries(app.options);
  out += ".SH COMMANDS\n";
  for (const command& cmd : app.commands) {
    if (!cmd.hidden) out += commandEntry(cmd);
  }
  for (const manSection& section : app.manSections) out += manSectionText(section);
  return out;
}

}  // namespace flags
