#include "reports/report_text.h"

#include "base/strings.h"
#include "results/run_record.h"

namespace {

// The two forms can carry the verb as well as the noun: 1 gives "1 segment differs", 2 gives "2
// segments differ".
std::string plural(int64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// What kept segments from verifying, besides differing ones.
std::string unverified(const runFacts& f) {
  std::vector<std::string> parts;
  if (f.unusable > 0) parts.push_back(plural(f.unusable, "line", "lines") + " of the hash file unusable");
  if (f.unreadableSegments > 0) {
    parts.push_back(plural(f.unreadableSegments, "segment holds", "segments hold") + " unreadable sectors");
  }
  return joinStrings(parts, "; ");
}

std::string bytesText(int64_t n) { return groupedNumber(n) + (n == 1 ? " byte" : " bytes"); }

// "...; 1,048,576 bytes after sector 20479 are not covered", or nothing.
std::string uncoveredClause(const runFacts& f) {
  if (!f.uncovered.any()) return "";
  bool one = f.uncovered.bytes == 1;
  return "; " + uncoveredText(f.uncovered) + (one ? " is" : " are") + " not covered";
}

// "stored md5 differs from the image's": the container's record of the
// acquisition disagrees with what the image holds; empty when none does.
std::string storedDiffering(const runFacts& f) {
  std::vector<std::string> names;
  for (const storedCheckFact& c : f.storedChecks) {
    if (c.result == "differs") names.push_back(c.algorithm);
  }
  if (names.empty()) return "";
  return "stored " + joinStrings(names, " and ") + (names.size() == 1 ? " differs" : " differ") + " from the image's";
}

std::string joinParts(const std::vector<std::string>& parts) {
  std::vector<std::string> kept;
  for (const std::string& p : parts) {
    if (!p.empty()) kept.push_back(p);
  }
  return joinStrings(kept, "; ");
}

// Bytes that no range read never pass for unchanged.
std::string verifyVerdict(const runFacts& f) {
  std::string rest = unverified(f);
  std::string stored = storedDiffering(f);
  if (f.different > 0) {
    return "Changed: " + joinParts({plural(f.different, "segment differs", "segments differ"), stored, rest}) +
           uncoveredClause(f);
  }
  if (!stored.empty()) {
    return "Changed: " +
           joinParts({stored, rest.empty() ? "every listed byte was read and matched the hash file" : rest}) +
           uncoveredClause(f);
  }
  if (!rest.empty()) return "Not verified: " + rest + uncoveredClause(f);
  if (f.uncovered.any()) return "Every listed segment matches" + uncoveredClause(f);
  return "Unchanged: every listed byte was read and matched";
}

std::string calcVerdict(const runFacts& f) {
  std::string s = sizeText(f.image.size) + " in segments of " + sizeText(f.segmentSize) + ", " +
                  joinStrings(f.algorithms, " and ");
  int64_t sectors = 0;
  for (const sectorSpan& u : f.unreadable) sectors += u.endLba - u.startLba + 1;
  if (sectors > 0) s += "; " + plural(sectors, "unreadable sector", "unreadable sectors") + " read as zeros";
  std::string stored = storedDiffering(f);
  return stored.empty() ? "Hashed: " + s : "Changed: " + stored + "; hashed " + s;
}

}  // namespace

const char* outcomeName(rangeOutcome outcome) {
  switch (outcome) {
    case rangeOutcome::hashed: return "hashed";
    case rangeOutcome::matched: return "matched";
    case rangeOutcome::different: return "different";
    case rangeOutcome::unusable: return "unusable";
    case rangeOutcome::unreadable: return "unreadable";
  }
  // Reached only by a value outside the enum.
  return "unknown";
}

std::string outcomeText(const runFacts& f) { return f.failed ? "error: " + f.error : "completed"; }

std::string commandLineText(const std::vector<std::string>& words) { return quoteCommandLine(words); }

bool storedDigestDiffers(const runFacts& f) { return !storedDiffering(f).empty(); }

std::string verdictText(const runFacts& f) {
  if (f.failed) return "Failed: " + f.error;
  if (f.command == "verify") return verifyVerdict(f);
  return f.imageCheck.empty() ? calcVerdict(f) : calcVerdict(f) + "; image " + f.imageCheck;
}

std::string uncoveredText(const uncoveredParts& u) {
  std::vector<std::string> parts;
  if (u.gaps > 0) {
    parts.push_back(bytesText(u.gapBytes) + " in " + groupedNumber(u.gaps) + (u.gaps == 1 ? " gap" : " gaps"));
  }
  if (u.tailBytes > 0) {
    std::string where = u.tailStart == 0 ? "from sector 0 on"
                                         : "after sector " + std::to_string((u.tailStart - 1) / kReportSectorSize);
    parts.push_back(bytesText(u.tailBytes) + " " + where);
  }
  return joinStrings(parts, " and ");
}

std::string uncoveredNote(const uncoveredParts& u, bool complete) {
  return uncoveredText(u) + (complete ? "; counted as not verified (--complete)" : "");
}

std::string groupedNumber(int64_t n) {
  std::string digits = std::to_string(n);
  size_t first = digits[0] == '-' ? 1 : 0;
  for (size_t at = digits.size(); at > first + 3; at -= 3) digits.insert(at - 3, ",");
  return digits;
}

std::string sizeText(int64_t bytes) {
  static const char* const kUnits[] = {"bytes", "KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
  double value = static_cast<double>(bytes);
  size_t unit = 0;
  // The second condition keeps unit inside the table, so the largest unit takes whatever is left.
  while (value >= 1024 && unit + 1 < std::size(kUnits)) {
    value /= 1024;
    unit++;
  }
  if (unit == 0) return std::to_string(bytes) + " bytes";
  std::string text = formatString("%.1f", value);
  // A bare ".0" is dropped: 1048576 gives "1 MiB", while 1536 keeps its digit as "1.5 KiB".
  if (text.size() > 2 && text.compare(text.size() - 2, 2, ".0") == 0) text.resize(text.size() - 2);
  return text + " " + kUnits[unit];
}
