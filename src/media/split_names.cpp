#include "media/split_names.h"

#include <algorithm>

namespace {

constexpr size_t kLeastDigits = 3;
constexpr size_t kLeastLetters = 2;
// split(1) names with two letters by default and then widens them by two.
constexpr size_t kSplitDefaultLetters = 2;

struct partName {
  std::string stem;    // everything up to and including the dot
  std::string suffix;  // the digits or letters after it
};

// The suffix after the last dot of the final path element, if any.
bool splitAtSuffix(const std::string& path, partName* name) {
  size_t dot = path.find_last_of('.');
  size_t slash = path.find_last_of("/\\");
  if (dot == std::string::npos || (slash != std::string::npos && slash > dot)) return false;
  name->stem = path.substr(0, dot + 1);
  name->suffix = path.substr(dot + 1);
  return true;
}

bool allOf(const std::string& s, char from, char to) {
  return std::all_of(s.begin(), s.end(), [from, to](char c) { return c >= from && c <= to; });
}

bool isNumeric(const std::string& suffix) { return suffix.size() >= kLeastDigits && allOf(suffix, '0', '9'); }
bool isAlphabetic(const std::string& suffix) { return suffix.size() >= kLeastLetters && allOf(suffix, 'a', 'z'); }

// Decimal increment that keeps the width and grows past all nines.
std::string nextNumber(std::string digits) {
  for (size_t i = digits.size(); i-- > 0;) {
    if (digits[i] != '9') {
      digits[i]++;
      return digits;
    }
    digits[i] = '0';
  }
  return "1" + digits;
}

// Base-26 increment; empty past the last name of the width. split's
// default width grows: the name that would start with half its letters
// z and the rest a gets two more a's (yz, zaaa; zyzz, zzaaaa).
std::string nextLetters(std::string letters, bool widens) {
  size_t i = letters.size();
  while (i-- > 0 && letters[i] == 'z') letters[i] = 'a';
  if (i == std::string::npos) return "";
  letters[i]++;
  size_t half = letters.size() / 2;
  bool widen = widens && letters.find_first_not_of('z') == half && allOf(letters.substr(half), 'a', 'a');
  return widen ? letters + "aa" : letters;
}

// The widths that split's default naming reaches: 2, 4, 6, ... with the
// leading z's that mark each widening.
bool fromDefaultWidth(const std::string& letters) {
  size_t zs = letters.find_first_not_of('z');
  return zs != std::string::npos && letters.size() == kSplitDefaultLetters + 2 * zs;
}

std::string firstNumber(const std::string& digits) { return std::string(digits.size() - 1, '0') + "1"; }

// The first name of a set whose later name has these letters: all a's at
// the default width for a widened name, else at the name's own width.
std::string firstLetters(const std::string& letters) {
  size_t width = fromDefaultWidth(letters) ? kSplitDefaultLetters : letters.size();
  return std::string(width, 'a');
}

}  // namespace

bool isFirstSplitPart(const std::string& path) {
  partName name;
  if (!splitAtSuffix(path, &name)) return false;
  if (isNumeric(name.suffix)) return name.suffix == firstNumber(name.suffix);
  return isAlphabetic(name.suffix) && allOf(name.suffix, 'a', 'a');
}

std::string nextSplitPart(const std::string& path) {
  partName name;
  if (!splitAtSuffix(path, &name)) return "";
  if (isNumeric(name.suffix)) return name.stem + nextNumber(name.suffix);
  if (!isAlphabetic(name.suffix)) return "";
  std::string next = nextLetters(name.suffix, fromDefaultWidth(name.suffix));
  return next.empty() ? "" : name.stem + next;
}

std::string firstSplitPartOf(const std::string& path) {
  partName name;
  if (!splitAtSuffix(path, &name) || isFirstSplitPart(path)) return "";
  if (isNumeric(name.suffix)) return allOf(name.suffix, '0', '0') ? "" : name.stem + firstNumber(name.suffix);
  if (isAlphabetic(name.suffix)) return name.stem + firstLetters(name.suffix);
  return "";
}
