#include "reports/report_text.h"

#include "base/strings.h"
#include "results/run_record.h"

namespace {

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

std::string verifyVerdict(const runFacts& f) {
  std::string rest = unverified(f);
  std::string stored = storedDiffering(f);
  if (f.different > 0) {
    return "Changed: " + joinParts({plural(f.different, "segment differs", "segments differ"), stored, rest});
  }
  if (!stored.empty()) {
    return "Changed: " +
           joinParts({stored, rest.empty() ? "every listed byte was read and matched the hash file" : rest});
  }
  if (!rest.empty()) return "Not verified: " + rest;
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
  return "unknown";
}

std::string outcomeText(const runFacts& f) { return f.failed ? "error: " + f.error : "completed"; }

std::string commandLineText(const std::vector<std::string>& words) { return quoteCommandLine(words); }

bool storedDigestDiffers(const runFacts& f) { return !storedDiffering(f).empty(); }

std::string verdictText(const runFacts& f) {
  if (f.failed) return "Failed: " + f.error;
  return f.command == "verify" ? verifyVerdict(f) : calcVerdict(f);
}

std::string sizeText(int64_t bytes) {
  static const char* const kUnits[] = {"bytes", "KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
  double value = static_cast<double>(bytes);
  size_t unit = 0;
  while (value >= 1024 && unit + 1 < std::size(kUnits)) {
    value /= 1024;
    unit++;
  }
  if (unit == 0) return std::to_string(bytes) + " bytes";
  std::string text = formatString("%.1f", value);
  if (text.size() > 2 && text.compare(text.size() - 2, 2, ".0") == 0) text.resize(text.size() - 2);
  return text + " " + kUnits[unit];
}
