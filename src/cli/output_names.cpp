#include "cli/output_names.h"

#include "base/strings.h"
#include "cli/paths.h"

std::string outputFileName(const std::string& stem, const std::string& hashName, outputStage stage) {
  if (hashName.empty()) return checkDiffFileExtension(stem);
  return stem + "-" + hashName + (stage == outputStage::partial ? ".csv.partial" : ".csv");
}

std::string unreadableFileName(const std::string& prefix, const inputFile& input, outputStage stage) {
  std::string stem = prefix.empty() ? "Unreadable-" + baseName(input.Name()) : prefix + "-unreadable";
  return stem + (stage == outputStage::partial ? ".csv.partial" : ".csv");
}

std::string blockMapFileName(const std::string& prefix, const inputFile& input) {
  return (prefix.empty() ? "Blocks-" + baseName(input.Name()) : prefix + "-blocks") + ".blk";
}

std::string blockMapBesideHashFile(const std::string& hashFileName) {
  if (lowerCase(extension(hashFileName)) != ".csv") return "";
  std::string stem = hashFileName.substr(0, hashFileName.size() - 4);
  std::string base = baseName(stem);
  size_t dash = base.rfind('-');
  if (dash == std::string::npos || dash == 0) return "";
  std::string dir = stem.substr(0, stem.size() - base.size());
  base.resize(dash);
  if (base.starts_with("Hashes-")) return dir + "Blocks-" + base.substr(7) + ".blk";
  return dir + base + "-blocks.blk";
}

std::string changedFileName(const std::string& diffName) {
  std::string base = baseName(diffName);
  return diffName.substr(0, diffName.size() - base.size()) + "Changed-" + base;
}

std::string explainedFileName(const std::string& diffName, outputStage stage) {
  std::string base = baseName(diffName);
  // The directory is whatever precedes the base name, so /cases/d.csv becomes
  // /cases/Explained-d.csv.
  std::string name = diffName.substr(0, diffName.size() - base.size()) + "Explained-" + base;
  return stage == outputStage::partial ? name + ".partial" : name;
}

std::string defaultCalcStem(const inputFile& input) { return "Hashes-" + baseName(input.Name()); }

std::string defaultDiffStem(const inputFile& hashes) {
  // The directory goes as well: /cases/sdb-sha256.csv gives Diffs-sdb-sha256.
  return "Diffs-" + baseName(filenameWithoutExtension(hashes));
}

std::string defaultCompareStem(const inputFile& first, const inputFile& second) {
  return "Diffs-" + baseName(filenameWithoutExtension(first)) + "-vs-" + baseName(filenameWithoutExtension(second));
}

std::string checkDiffFileExtension(const std::string& verifyDiffOutputFname) {
  if (lowerCase(extension(verifyDiffOutputFname)) == ".csv") return verifyDiffOutputFname;
  return verifyDiffOutputFname + ".csv";
}

std::string filenameWithoutExtension(const inputFile& input) {
  const std::string& name = input.Name();
  // Only the last extension is cut: a.tar.gz leaves a.tar, and a name without a dot stays whole.
  return name.substr(0, name.size() - extension(name).size());
}
