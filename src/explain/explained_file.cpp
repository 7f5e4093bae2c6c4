#include "explain/explained_file.h"

#include <set>
#include <utility>

#include "base/strings.h"
#include "results/csv_writer.h"
#include "results/evidence_text.h"

const std::vector<std::string> kExplainedHeader = {"startLba", "endLba", "partition", "fstype",
                                                   "kind",     "path",   "inode"};

namespace {

bool namesFile(const explanation& e) {
  return e.kind == explainKind::content || e.kind == explainKind::metadata || e.kind == explainKind::slack;
}

std::string counted(size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

size_t linesOf(const std::vector<explanation>& lines, const char* kind) {
  size_t n = 0;
  for (const explanation& e : lines) n += e.kind == kind ? 1 : 0;
  return n;
}

}  // namespace

Error writeExplanations(outputFile& out, const std::vector<explanation>& lines) {
  csvWriter w(out);
  if (Error err = w.write(kExplainedHeader)) return err;
  for (const explanation& e : lines) {
    Error err = w.write({std::to_string(e.startLba), std::to_string(e.endLba), evidenceCsvField(e.partition),
                         evidenceCsvField(e.fstype), evidenceCsvField(e.kind), evidenceCsvField(e.path),
                         evidenceCsvField(e.inode)});
    if (err) return err;
  }
  w.flush();
  return w.error();
}

std::string explanationSummary(const std::vector<explanation>& lines, const std::string& label,
                               const std::string& fileName) {
  // A file hit in several places, or in content and metadata, counts once.
  std::set<std::pair<std::string, std::string>> files;
  for (const explanation& e : lines) {
    if (namesFile(e)) files.insert({e.partition, e.path});
  }
  std::vector<std::string> parts = {counted(files.size(), "file", "files")};
  struct kindWords {
    const char* kind;
    const char* one;
    const char* many;
  };
  const kindWords others[] = {{explainKind::unallocated, "unallocated", "unallocated"},
                              {explainKind::structure, "file system structure", "file system structures"},
                              {explainKind::partitionTable, "partition table", "partition table"},
                              {explainKind::unpartitioned, "outside partitions", "outside partitions"},
                              {explainKind::unreadable, "unreadable", "unreadable"}};
  for (const kindWords& k : others) {
    if (size_t n = linesOf(lines, k.kind)) parts.push_back(counted(n, k.one, k.many));
  }
  return label + " explained: " + joinStrings(parts, ", ") + "; see " + fileName;
}
