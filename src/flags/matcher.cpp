#include "flags/matcher.h"

#include <cstdio>

namespace flags {
namespace {

// A lone "-" is not an option, so it can serve as a positional word or as an option's value.
bool isOptionWord(const std::string& word) { return word.size() > 1 && word[0] == '-'; }

// Length of the UTF-8 character that starts with byte c (1 for stray bytes),
// so that a message names a whole letter.
size_t charLength(unsigned char c) {
  // The byte 0xC3 gives 2, for example. Continuation bytes (0x80 to 0xBF) and bytes from 0xF8 up
  // give 1.
  if (c >= 0xF0 && c < 0xF8) return 4;
  if (c >= 0xE0) return c < 0xF0 ? 3 : 1;
  if (c >= 0xC0) return 2;
  return 1;
}

class matcher {
 public:
  matcher(const application& app, const std::vector<std::string>& words)
      : app_(app), words_(words) {}

  matchResult run() {
    while (pos_ < words_.size() && !result_.err) matchWord(words_[pos_++]);
    // The result is moved out, so run() is good for one call per matcher.
    return std::move(result_);
  }

 private:
  void matchWord(const std::string& word) {
    // The order of the tests matters: "--" also satisfies both tests below, and every long option
    // satisfies the last one. After the first "--" all words are positional, a second "--"
    // included.
    if (!optionsEnded_ && word == "--") {
      optionsEnded_ = true;
    } else if (!optionsEnded_ && word.starts_with("--")) {
      matchLong(word);
    } else if (!optionsEnded_ && isOptionWord(word)) {
      matchShortGroup(word);
    } else {
      matchPositional(word);
    }
  }

  void matchLong(const std::string& word) {
    // Only the first "=" splits the word, so "--name=a=b" has the value "a=b" and "--name=" an
    // empty value. Without "=" eq is npos and typed is the whole word.
    size_t eq = word.find('=');
    std::string typed = word.substr(0, eq);
    const option* opt = findLong(typed.substr(2));
    if (!opt) return fail("unknown long flag '" + typed + "'");
    if (eq == std::string::npos) return takeValue(*opt, typed);
    if (opt->isBool) return fail("flag '" + typed + "' takes no value");
    add({.opt = opt, .text = word.substr(eq + 1)});
  }

  // -abc: boolean options may be grouped; a value option takes the rest of
  // the word, or else the next word.
  void matchShortGroup(const std::string& word) {
    for (size_t i = 1; i < word.size() && !result_.err;) {
      size_t len = charLength(static_cast<unsigned char>(word[i]));
      std::string typed = "-" + word.substr(i, len);
      // Short names are single bytes, so a multi-byte letter cannot match and is reported whole.
      const option* opt = len == 1 ? findShort(word[i]) : nullptr;
      if (!opt) return fail("unknown short flag '" + typed + "'");
      i += len;
      if (opt->isBool) {
        add({.opt = opt, .text = "true"});
      } else if (i < word.size()) {
        // With a boolean v and a value option s, "-vs4G" adds v with "true" and then s with "4G".
        // An "=" is not stripped here: "-s=4G" yields "=4G".
        return add({.opt = opt, .text = word.substr(i)});
      } else {
        return takeValue(*opt, typed);
      }
    }
  }

  // A value option without "=value" takes the next word, which must not be
  // an option itself.
  void takeValue(const option& opt, const std::string& typed) {
    if (opt.isBool) return add({.opt = &opt, .text = "true"});
    if (opt.bareValue) return add({.opt = &opt, .text = *opt.bareValue});
    if (pos_ >= words_.size() || isOptionWord(words_[pos_])) {
      if (pos_ >= words_.size()) result_.pendingValue = &opt;
      return fail("expected argument for flag '" + typed + "'");
    }
    add({.opt = &opt, .text = words_[pos_++]});
  }

  void matchPositional(const std::string& word) {
    const command* cmd = result_.selected;
    if (!cmd) {
      const command* found = app_.findCommand(word);
      if (!found) return fail("expected command but got " + quoteWord(word));
      result_.selected = found;
      return add({.cmd = found, .text = word});
    }
    if (nextArg_ >= cmd->args.size()) return fail("unexpected " + word);
    const argument& arg = cmd->args[nextArg_];
    // An argument that collects the rest never advances nextArg_, so it takes all later positional
    // words; arguments declared after it would not be reached.
    if (!arg.collectsRest) nextArg_++;
    add({.arg = &arg, .text = word});
  }

  const option* findLong(const std::string& name) const {
    // The application's options are searched first and win over a command's option of the same
    // name.
    if (const option* opt = findIn(app_.options, [&](const option& o) { return o.name == name; })) {
      return opt;
    }
    if (!result_.selected) return nullptr;
    return findIn(result_.selected->options, [&](const option& o) { return o.name == name; });
  }

  const option* findShort(char letter) const {
    auto same = [&](const option& o) { return o.shortName != 0 && o.shortName == letter; };
    if (const option* opt = findIn(app_.options, same)) return opt;
    return result_.selected ? findIn(result_.selected->options, same) : nullptr;
  }

  template <typename Pred>
  static const option* findIn(const std::vector<option>& options, Pred pred) {
    for (const option& o : options) {
      if (pred(o)) return &o;
    }
    return nullptr;
  }

  void add(element e) { result_.elements.push_back(std::move(e)); }
  void fail(const std::string& message) { result_.err = message; }

  const application& app_;
  const std::vector<std::string>& words_;
  size_t pos_ = 0;
  bool optionsEnded_ = false;
  size_t nextArg_ = 0;
  matchResult result_;
};

std::string escapeByte(unsigned char c) {
  switch (c) {
    case '"':
      return "\\\"";
    case '\\':
      return "\\\\";
    case '\a':
      return "\\a";
    case '\b':
      return "\\b";
    case '\f':
      return "\\f";
    case '\n':
      return "\\n";
    case '\r':
      return "\\r";
    case '\t':
      return "\\t";
    case '\v':
      return "\\v";
  }
  // Bytes from 0x80 up pass unchanged, which keeps UTF-8 text readable; other control bytes become
  // hex, so 0x01 gives "\x01".
  if (c >= 0x20 && c != 0x7F) return std::string(1, static_cast<char>(c));
  char hex[8];
  std::snprintf(hex, sizeof hex, "\\x%02x", c);
  return hex;
}

}  // namespace

matchResult matchWords(const application& app, const std::vector<std::string>& words) {
  return matcher(app, words).run();
}

std::string quoteWord(const std::string& word) {
  std::string quoted = "\"";
  for (char c : word) quoted += escapeByte(static_cast<unsigned char>(c));
  return quoted + "\"";
}

}  // namespace flags
