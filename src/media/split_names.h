// The names of the parts of a split raw image, as imaging tools and split(1)
// give them. After a dot, a counter of two or more digits or letters:
// NAME.001, NAME.002, ... or NAME.000, NAME.001, ... (growing past the
// width's last number: NAME.999, NAME.1000), NAME.aa, NAME.ab, ... Without a
// dot, split's default names: PREFIXaa, PREFIXab, ... or PREFIX00,
// PREFIX01, ... split's default two letters or digits widen as split
// widens them (yz is followed by zaaa, 89 by 9000); where a set was cut at a
// fixed width of two, za and 90 follow instead, and the set takes the name
// that exists.
#pragma once

#include <optional>
#include <string>
#include <vector>

// A part's name cut into what every part of its set shares and the counter.
struct splitPartName {
  std::string stem;    // everything before the counter, dot included
  std::string suffix;  // the digits or letters that count the parts
  std::string path() const { return stem + suffix; }
};

// Letters of a counter: split writes lowercase ones; where the file system
// ignores case, NAME.AA names the same file as NAME.aa and is read as it.
enum class counterLetters { lowercase, eitherCase };

// The letters this platform's file names take.
counterLetters platformCounterLetters();

// The first part of a set that path names, with its counter: a counter of
// zeros or of zeros and a final 1 after a dot (NAME.000, NAME.001, NAME.00,
// NAME.01), all a's after a dot (NAME.aa, NAME.aaa), or split's default
// names without a dot (PREFIXaa, PREFIX00). Empty for any other name.
std::optional<splitPartName> firstSplitPart(const std::string& path, counterLetters letters);

// The names that may follow part in its set, in the order they are tried:
// one as a rule, two where split's default width widens (NAME.yz: NAME.zaaa,
// then NAME.za), none after the last name of a fixed width (NAME.zz).
std::vector<splitPartName> splitPartsAfter(const splitPartName& part);

// The first parts of the sets that path could be a later part of, most
// likely first (NAME.000 and NAME.001 for NAME.005, NAME.aa for NAME.zaab);
// a name is never a later part of itself or of a name after it.
std::vector<std::string> firstSplitPartsOf(const std::string& path, counterLetters letters);
