#include "reports/json_report.h"

#include <nlohmann/json.hpp>

#include <cctype>

#include "reports/report_text.h"
#include "results/run_record.h"

namespace {

using json = nlohmann::ordered_json;

// Bytes that are no UTF-8 (a path's, say) become U+FFFD instead of failing.
std::string dump(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

// An object's members without its braces, to continue it by hand.
std::string members(const json& object) {
  std::string text = dump(object);
  // Cuts the first and last character, the braces, so the value must be an object: {"a":1} becomes
  // "a":1.
  return text.substr(1, text.size() - 2);
}

json digests(const std::vector<digestFact>& list) {
  // Starts as an object so that an empty list gives {} and not null. An algorithm listed twice
  // keeps the later hex.
  json d = json::object();
  for (const digestFact& f : list) d[f.algorithm] = f.hex;
  return d;
}

// "case number" as a member's name: "caseNumber".
std::string memberName(const std::string& words) {
  std::string name;
  bool upper = false;
  for (char c : words) {
    if (c == ' ') {
      upper = true;
      continue;
    }
    name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
    upper = false;
  }
  return name;
}

json container(const containerFact& c) {
  json header = json::object();
  for (const headerFact& h : c.header) header[memberName(h.name)] = h.value;
  return {{"media", c.media}, {"header", header}, {"storedDigests", digests(c.stored)}};
}

json storedChecks(const std::vector<storedCheckFact>& list) {
  json a = json::array();
  for (const storedCheckFact& c : list) {
    json check = {{"algorithm", c.algorithm}, {"stored", c.stored}};
    if (!c.computed.empty()) check["computed"] = c.computed;
    check["result"] = c.result;
    if (!c.reason.empty()) check["reason"] = c.reason;
    a.push_back(check);
  }
  return a;
}

json opening(const runFacts& f) {
  json j;
  j["format"] = "quarnel report";
  j["version"] = kJsonReportVersion;
  j["command"] = f.command;
  j["creator"] = {{"program", f.program}, {"version", f.version}, {"build", f.build},
                  {"revision", f.revision}, {"commandLine", f.words}, {"host", f.host},
                  {"startTime", f.startTime}};
  j["image"] = {{"path", f.image.path}, {"absolutePath", f.image.absolutePath}, {"size", f.image.size},
                {"sectorSize", f.image.sectorSize}, {"device", f.image.device}};
  j["algorithms"] = f.algorithms;
  if (f.segmentSize > 0) j["segmentSize"] = f.segmentSize;
  if (!f.jobs.empty()) j["jobs"] = f.jobs;
  if (!f.hashFile.empty()) j["hashFile"] = {{"path", f.hashFile}, {"sha256", f.hashFileSha256}};
  if (!f.blockMap.empty()) j["blockMap"] = {{"path", f.blockMap}, {"sha256", f.blockMapSha256}};
  if (f.container) j["container"] = container(*f.container);
  return j;
}

json rangeObject(const rangeFact& r) {
  json j;
  j["outcome"] = outcomeName(r.outcome);
  // Without sectors the offset and length mean nothing, so a reader must expect all four keys to
  // be absent.
  if (r.hasSectors) {
    j["startLba"] = r.sectors.startLba;
    j["endLba"] = r.sectors.endLba;
    j["offset"] = r.offset;
    j["length"] = r.length;
  }
  if (r.line > 0) j["line"] = r.line;
  if (!r.digests.empty()) j["digests"] = digests(r.digests);
  if (!r.computed.empty()) j["computed"] = digests(r.computed);
  if (!r.reason.empty()) j["reason"] = r.reason;
  return j;
}

json spans(const std::vector<sectorSpan>& list) {
  // An empty list stays an array, [], where a default json value would be written as null.
  json a = json::array();
  for (const sectorSpan& s : list) a.push_back({{"startLba", s.startLba}, {"endLba", s.endLba}});
  return a;
}

json explained(const std::vector<explainedFact>& list) {
  json a = json::array();
  for (const explainedFact& e : list) {
    a.push_back({{"startLba", e.sectors.startLba}, {"endLba", e.sectors.endLba}, {"partition", e.partition},
                 {"fsType", e.fsType}, {"kind", e.kind}, {"path", e.path}, {"inode", e.inode}});
  }
  return a;
}

json outputs(const std::vector<outputFact>& list) {
  json a = json::array();
  for (const outputFact& o : list) {
    a.push_back({{"role", o.role}, {"path", o.path}, {"size", o.size}, {"sha256", o.sha256}});
  }
  return a;
}

json result(const runFacts& f) {
  json j;
  j["outcome"] = outcomeText(f);
  j["failed"] = f.failed;
  j["error"] = f.failed ? json(f.error) : json(nullptr);
  j["exitCode"] = f.exitCode;
  j["verdict"] = verdictText(f);
  j["endTime"] = f.endTime;
  if (!f.jobsMeasured.empty()) j["jobsMeasured"] = f.jobsMeasured;
  if (f.command == "verify") {
    j["counts"] = {{"listed", f.listed},
                   {"verified", f.listed - f.unusable - f.different - f.unreadableSegments},
                   {"different", f.different}, {"unusable", f.unusable}, {"unreadable", f.unreadableSegments}};
    j["coveredBytes"] = f.coveredBytes;
    j["coveredShare"] = percentOf(f.coveredBytes, f.image.size);
    j["uncovered"] = {{"bytes", f.uncovered.bytes},         {"gaps", f.uncovered.gaps},
                      {"gapBytes", f.uncovered.gapBytes},   {"tailStart", f.uncovered.tailStart},
                      {"tailBytes", f.uncovered.tailBytes}, {"counted", f.complete && f.uncovered.any()}};
  }
  j["wholeDigests"] = digests(f.wholes);
  if (!f.wholeReason.empty()) j["wholeNotComputed"] = f.wholeReason;
  if (f.container) j["storedChecks"] = storedChecks(f.storedChecks);
  if (!f.imageFiles.empty()) j["imageFiles"] = f.imageFiles;
  if (!f.imageCheck.empty()) j["imageCheck"] = f.imageCheck;
  j["unreadable"] = spans(f.unreadable);
  j["explained"] = explained(f.explained);
  if (!f.blockMap.empty()) j["changedBlocks"] = spans(f.changedBlocks);
  if (!f.changeKinds.empty()) j["changeKinds"] = f.changeKinds;
  j["outputs"] = outputs(f.outputs);
  return j;
}

}  // namespace

void jsonReport::begin(const runFacts& f) { out_ << "{" << members(opening(f)) << ",\"ranges\":[\n"; }

void jsonReport::range(const rangeFact& r) {
  // The comma goes before each element but the first, because JSON allows none after the last and
  // range cannot know which one that is.
  out_ << (first_ ? "" : ",\n") << dump(rangeObject(r));
  first_ = false;
}

void jsonReport::end(const runFacts& f) {
  out_ << "\n],\"result\":" << dump(result(f)) << "}\n";
  out_.flush();
}
