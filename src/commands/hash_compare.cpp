#include "commands/hash_compare.h"

#include <algorithm>
#include <memory>

#include "base/console.h"
#include "base/strings.h"
#include "base/tasks.h"
#include "commands/ranges_ahead.h"
#include "results/csv_writer.h"
#include "results/diff_line.h"
#include "results/whole_lines_output.h"

namespace {

bool lists(const listedRanges& r, const std::string& algorithm) {
  return std::find(r.algorithms().begin(), r.algorithms().end(), algorithm) != r.algorithms().end();
}

std::string listing(const listedRanges& r) { return r.algorithms().empty() ? "none" : joinStrings(r.algorithms(), ", "); }

// The one named, which both must list, or the strongest both list.
Error chooseAlgorithm(const compareArgs& args, const listedRanges& a, const listedRanges& b, std::string* chosen) {
  if (!args.algorithm.empty()) {
    for (auto [file, r] : {std::make_pair(&args.first, &a), std::make_pair(&args.second, &b)})
      if (!lists(*r, args.algorithm))
        return "the hash file " + (*file)->Name() + " lists no " + args.algorithm + " digests (it lists " +
               listing(*r) + ")";
    *chosen = args.algorithm;
    return std::nullopt;
  }
  for (const std::string& name : a.algorithms())
    if (lists(b, name) && algorithmStrength(name) > algorithmStrength(*chosen)) *chosen = name;
  if (!chosen->empty()) return std::nullopt;
  return "the hash files share no algorithm: " + args.first->Name() + " lists " + listing(a) + ", " +
         args.second->Name() + " lists " + listing(b);
}

std::string sectorsText(const rangeFinding& f) {
  return formatString("sectors %lld-%lld", static_cast<long long>(f.firstSector), static_cast<long long>(f.lastSector));
}

// The diff file's text of a finding that is no plain difference.
std::string findingText(const compareArgs& args, const rangeFinding& f) {
  const std::string& a = args.first->Name();
  const std::string& b = args.second->Name();
  switch (f.verdict) {
    case rangeVerdict::onlyFirst: return "Only in " + a + ": " + sectorsText(f);
    case rangeVerdict::onlySecond: return "Only in " + b + ": " + sectorsText(f);
    case rangeVerdict::cutDifferently:
      return "Cut differently: " + sectorsText(f) + formatString(", %lld ranges of ", static_cast<long long>(f.firstRanges)) +
             a + formatString(" and %lld of ", static_cast<long long>(f.secondRanges)) + b;
    case rangeVerdict::unusableFirst: return a + ": " + f.error;
    case rangeVerdict::unusableSecond: return b + ": " + f.error;
    case rangeVerdict::differ: break;
  }
  return "";
}

std::string summaryOf(const compareArgs& args, const hashCompareResult& r) {
  const comparisonCounts& c = r.counts;
  std::string s = formatString(
      "Hash files compared. \nHash files: %s and %s. Algorithm: %s. \nRanges alike: %lld. Different ranges: %lld. "
      "Ranges only in %s: %lld. Ranges only in %s: %lld. Stretches cut differently: %lld. ",
      args.first->Name().c_str(), args.second->Name().c_str(), r.algorithm.c_str(), static_cast<long long>(c.same),
      static_cast<long long>(c.differ), args.first->Name().c_str(), static_cast<long long>(c.onlyFirst),
      args.second->Name().c_str(), static_cast<long long>(c.onlySecond), static_cast<long long>(c.cutDifferently));
  if (c.notSame() - c.unusable > 0) s += "Written to " + args.diffFileName + ".";
  if (c.unusable > 0) s += formatString("\nUnusable lines in the hash files: %lld.", static_cast<long long>(c.unusable));
  return s;
}

Error openBoth(compareArgs& args, std::unique_ptr<listedRanges>* a, std::unique_ptr<listedRanges>* b,
               std::string* chosen) {
  if (Error err = listedRanges::open(*args.first, a)) return args.first->Name() + ": " + *err;
  if (Error err = listedRanges::open(*args.second, b)) return args.second->Name() + ": " + *err;
  if (Error err = chooseAlgorithm(args, **a, **b, chosen)) return err;
  if (Error err = (*a)->choose(*chosen)) return args.first->Name() + ": " + *err;
  if (Error err = (*b)->choose(*chosen)) return args.second->Name() + ": " + *err;
  return std::nullopt;
}

}  // namespace

commandStatus compareHashFiles(compareArgs& args, hashCompareResult* result) {
  std::unique_ptr<listedRanges> a, b;
  if (Error err = openBoth(args, &a, &b, &result->algorithm)) return reportAsIs(*err);
  Error created;
  std::unique_ptr<outputFile> diffs = args.createOutputFile(&created);
  if (created) return reportAsIs(*created);
  wholeLinesOutput out(*diffs);
  csvWriter writer(out);
  findingSink sink = [&](const rangeFinding& f) -> Error {
    Error err = f.verdict == rangeVerdict::differ ? writeDiffLine(writer, f.firstSector, f.lastSector)
                                                  : writeErrorLine(writer, findingText(args, f));
    if (!err) out.lineEnded();
    return err;
  };
  Error failure;
  {
    // Both files are read and parsed at once, each by a task of its own.
    taskGroup tasks;
    rangesAhead first(tasks, *a), second(tasks, *b);
    failure = compareRanges([&] { return first.next(); }, [&] { return second.next(); }, sink, &result->counts);
    first.stop();
    second.stop();
  }
  if (!failure) failure = a->failure() ? a->failure() : b->failure();
  if (!failure) failure = diffs->Sync();
  if (Error closed = diffs->Close(); !failure) failure = closed;
  if (failure) {
    if (args.discardOutputs) args.discardOutputs();
    return reportOnNewLine(*failure);
  }
  std::string summary = summaryOf(args, *result);
  result->showSummary = [summary] { platform::writeStdout(summary + "\n"); };
  return std::nullopt;
}
