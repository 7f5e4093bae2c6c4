#include "media/split_names.h"

#include <algorithm>

#include "base/path_names.h"

namespace {

constexpr size_t kLeastCounter = 2;
// split names with two letters or digits unless told otherwise.
constexpr size_t kDefaultWidth = 2;

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLower(char c) { return c >= 'a' && c <= 'z'; }
bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }

// The first and last character of the alphabet that c counts in.
char lowOf(char c) { return isDigit(c) ? '0' : isUpper(c) ? 'A' : 'a'; }
char highOf(char c) { return isDigit(c) ? '9' : isUpper(c) ? 'Z' : 'z'; }

bool allLow(const std::string& s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c == lowOf(c); });
}

size_t leadingHigh(const std::string& s) {
  size_t n = 0;
  while (n < s.size() && s[n] == highOf(s[n])) n++;
  return n;
}

// A counter is all digits, all lowercase letters or, where names ignore
// case, all uppercase ones.
bool isCounter(const std::string& s, counterLetters letters) {
  auto all = [&s](bool (*of)(char)) { return std::all_of(s.begin(), s.end(), of); };
  if (s.size() < kLeastCounter) return false;
  return all(isDigit) || all(isLower) || (letters == counterLetters::eitherCase && all(isUpper));
}

// 0 for a counter of zeros (or a's), 1 for zeros and a final 1, 2 for any
// other: a set's first part has a lower rank than every later one.
int rankOf(const std::string& counter) {
  if (allLow(counter)) return 0;
  bool one = counter.back() == '1' && allLow(counter.substr(0, counter.size() - 1));
  return one ? 1 : 2;
}

// The widths split's default naming reaches: 2, then 4 with one leading
// z (or 9), 6 with two, ...
bool ofDefaultWidth(const std::string& counter) { return counter.size() == kDefaultWidth + 2 * leadingHigh(counter); }

// Where split's default widens: the name that would start with half its
// characters z (or 9) and the rest a (or 0).
bool widensAt(const std::string& incremented) {
  size_t half = incremented.size() / 2;
  return leadingHigh(incremented) == half && allLow(incremented.substr(half));
}

// The next counter of the same width; empty after the last one.
std::string increment(std::string s) {
  for (size_t i = s.size(); i-- > 0;) {
    if (s[i] != highOf(s[i])) {
      s[i]++;
      return s;
    }
    s[i] = lowOf(s[i]);
  }
  return "";
}

size_t elementStart(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? 0 : slash + 1;
}

// The counter after the last dot of the final path element.
std::optional<splitPartName> dottedName(const std::string& path, counterLetters letters) {
  size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || dot < elementStart(path)) return std::nullopt;
  splitPartName name{path.substr(0, dot + 1), path.substr(dot + 1)};
  return isCounter(name.suffix, letters) ? std::optional(name) : std::nullopt;
}

// The last width characters of the final path element as a counter, with
// at least one character before them (split's PREFIXaa).
std::optional<splitPartName> undottedName(const std::string& path, size_t width, counterLetters letters) {
  if (path.size() - elementStart(path) <= width) return std::nullopt;
  splitPartName name{path.substr(0, path.size() - width), path.substr(path.size() - width)};
  return isCounter(name.suffix, letters) ? std::optional(name) : std::nullopt;
}

// Digits after a dot are that counter and no other: NAME.0500 is never
// split's PREFIX00 with the prefix NAME.05. Letters after a dot may be
// split's names without one (NAME.ddaa from the prefix NAME.dd).
bool mayBeUndotted(const std::optional<splitPartName>& dotted) { return !dotted || !isDigit(dotted->suffix[0]); }

// After a dot, digits count from 0 or 1 and letters from a's; without a
// dot, only split's own default start (aa, 00) is taken for a first part.
bool startsASet(const std::string& counter, bool dotted) {
  int rank = rankOf(counter);
  return rank == 0 || (rank == 1 && dotted);
}

// The first counters of the sets of a dotted counter: for digits, 0 and 1
// at its width, and at each narrower width when it may have grown past the
// last number of one (no leading zero: NAME.1000 after NAME.999); for
// letters, split's default two when it is one of split's widened names,
// and its own width.
std::vector<std::string> dottedFirsts(const std::string& counter) {
  char low = lowOf(counter[0]);
  std::vector<std::string> firsts;
  if (!isDigit(low)) {
    if (counter.size() > kDefaultWidth && ofDefaultWidth(counter)) firsts.push_back(std::string(kDefaultWidth, low));
    firsts.push_back(std::string(counter.size(), low));
    return firsts;
  }
  for (size_t width = counter.size(); width >= kLeastCounter; width--) {
    if (width < counter.size() && counter[0] == low) break;
    firsts.push_back(std::string(width, low));
    firsts.push_back(std::string(width - 1, low) + "1");
  }
  return firsts;
}

void addEarlier(std::vector<std::string>* out, const std::string& stem, const std::string& first,
                const std::string& counter) {
  std::string path = stem + first;
  if (rankOf(first) >= rankOf(counter)) return;
  if (std::find(out->begin(), out->end(), path) == out->end()) out->push_back(path);
}

}  // namespace

counterLetters platformCounterLetters() {
  return platform::namesIgnoreCase() ? counterLetters::eitherCase : counterLetters::lowercase;
}

std::optional<splitPartName> firstSplitPart(const std::string& path, counterLetters letters) {
  std::optional<splitPartName> dotted = dottedName(path, letters);
  if (dotted && startsASet(dotted->suffix, true)) return dotted;
  if (!mayBeUndotted(dotted)) return std::nullopt;
  std::optional<splitPartName> undotted = undottedName(path, kDefaultWidth, letters);
  if (undotted && startsASet(undotted->suffix, false)) return undotted;
  return std::nullopt;
}

// split's widened name first (the default is the common case), then the
// same width; past the last number of a width, imaging tools' next one.
std::vector<splitPartName> splitPartsAfter(const splitPartName& part) {
  std::vector<splitPartName> after;
  std::string next = increment(part.suffix);
  if (!next.empty() && ofDefaultWidth(part.suffix) && widensAt(next)) {
    char low = lowOf(next.back());
    after.push_back({part.stem, next + low + low});
  }
  if (!next.empty()) after.push_back({part.stem, next});
  if (next.empty() && isDigit(part.suffix[0])) after.push_back({part.stem, "1" + std::string(part.suffix.size(), '0')});
  return after;
}

// Without a dot the counter may be split's default two characters or one of
// its widened names, the widest first (PREFIXzaab is more likely a part of
// PREFIXaa's set than of PREFIXzaaa's).
std::vector<std::string> firstSplitPartsOf(const std::string& path, counterLetters letters) {
  std::vector<std::string> firsts;
  std::optional<splitPartName> dotted = dottedName(path, letters);
  if (dotted) {
    for (const std::string& first : dottedFirsts(dotted->suffix)) {
      addEarlier(&firsts, dotted->stem, first, dotted->suffix);
    }
  }
  if (!mayBeUndotted(dotted)) return firsts;
  std::vector<splitPartName> undotted;
  for (size_t width = kDefaultWidth;; width += 2) {
    std::optional<splitPartName> name = undottedName(path, width, letters);
    if (!name) break;
    if (ofDefaultWidth(name->suffix)) undotted.push_back(*name);
  }
  for (auto it = undotted.rbegin(); it != undotted.rend(); ++it) {
    addEarlier(&firsts, it->stem, std::string(kDefaultWidth, lowOf(it->suffix[0])), it->suffix);
  }
  return firsts;
}
