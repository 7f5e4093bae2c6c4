/*
 * Turns lists of sector runs into CSV lines and message texts. The runs are taken as given,
 * neither sorted nor merged here, so the caller must have done both. Both ends of a run belong to
 * it.
 */
#include "results/unreadable_map.h"

#include "base/strings.h"
#include "results/csv_writer.h"

Error writeUnreadableMap(outputFile& out, const std::vector<sectorRun>& runs) {
  csvWriter writer(out);
  for (const sectorRun& run : runs) {
    if (Error err = writer.write({std::to_string(run.first), std::to_string(run.last)})) return err;
  }
  // Lines still in the writer's buffer reach the file only here; flush returns nothing, so error()
  // tells whether it worked.
  writer.flush();
  return writer.error();
}

std::string sectorRunsText(const std::vector<sectorRun>& runs) {
  std::vector<std::string> parts;
  for (const sectorRun& run : runs) {
    std::string text = std::to_string(run.first);
    if (run.last != run.first) text += "-" + std::to_string(run.last);
    parts.push_back(text);
  }
  return joinStrings(parts, ", ");
}

std::string unreadableSummary(const std::vector<sectorRun>& runs, const std::string& mapName) {
  int64_t sectors = 0;
  // Runs 1000-1003 and 2000-2000 add 4 and 1: 5 sectors.
  for (const sectorRun& run : runs) sectors += run.last - run.first + 1;
  return formatString("Unreadable sectors: %lld in %lld ranges, read as zeros; listed in %s",
                      static_cast<long long>(sectors), static_cast<long long>(runs.size()),
                      mapName.c_str());
}

// Names every run passed in, without clipping it to the segment.
std::string unreadableSegmentText(int64_t startLba, int64_t endLba, const std::vector<sectorRun>& runs) {
  return formatString("Segment %lld,%lld not verified: unreadable sectors %s", static_cast<long long>(startLba),
                      static_cast<long long>(endLba), sectorRunsText(runs).c_str());
}
