#include "reports/case_report.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <span>

#include "base/strings.h"
#include "engine/hash_registry.h"
#include "reports/report_text.h"
#include "results/hex.h"

namespace {

using json = nlohmann::ordered_json;

const char* const kUco = "https://ontology.unifiedcyberontology.org/uco/";

// Bytes that are no UTF-8 (a path's, say) become U+FFFD instead of failing.
std::string dump(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

json context() {
  json c;
  c["kb"] = "http://example.org/kb/";
  c["case-investigation"] = "https://ontology.caseontology.org/case/investigation/";
  for (const char* part : {"action", "core", "observable", "tool", "types"}) {
    c[std::string("uco-") + part] = std::string(kUco) + part + "/";
  }
  c["xsd"] = "http://www.w3.org/2001/XMLSchema#";
  return c;
}

json idRef(const std::string& id) { return {{"@id", id}}; }

json dateTime(const std::string& iso) { return {{"@type", "xsd:dateTime"}, {"@value", iso}}; }

// The vocabulary's names of the digests: "MD5", "SHA1", "SHA256", ...
std::string hashMethod(const std::string& algorithm) { return upperCase(algorithm); }

// A segment's nodes are put together as text, not as objects of the JSON
// library: a verify of tiny segments writes tens of millions of them. Ids,
// hex digests, algorithm names and numbers need no escaping; any other text
// goes through quoted(), the library's.
std::string quoted(const std::string& text) { return dump(json(text)); }

std::string hashesText(const std::string& id, const std::vector<digestFact>& digests) {
  std::string s;
  for (const digestFact& d : digests) {
    s += s.empty() ? "" : ",";
    s += "{\"@id\":\"" + id + "-" + d.algorithm + "\",\"@type\":\"uco-types:Hash\",\"uco-types:hashMethod\":\"" +
         hashMethod(d.algorithm) + "\",\"uco-types:hashValue\":{\"@type\":\"xsd:hexBinary\",\"@value\":\"" + d.hex +
         "\"}}";
  }
  return s;
}

// size < 0: not known, and not given.
std::string contentFacetText(const std::string& id, int64_t size, const std::vector<digestFact>& digests) {
  std::string s = "{\"@id\":\"" + id + "-content\",\"@type\":\"uco-observable:ContentDataFacet\"";
  if (size >= 0) s += ",\"uco-observable:sizeInBytes\":" + std::to_string(size);
  if (!digests.empty()) s += ",\"uco-observable:hash\":[" + hashesText(id, digests) + "]";
  return s + "}";
}

json contentFacet(const std::string& id, int64_t size, const std::vector<digestFact>& digests) {
  return json::parse(contentFacetText(id, size, digests));
}

json fileFacet(const std::string& id, const std::string& path, int64_t size) {
  json facet = {{"@id", id + "-file"}, {"@type", "uco-observable:FileFacet"}, {"uco-observable:filePath", path}};
  if (size >= 0) facet["uco-observable:sizeInBytes"] = size;
  return facet;
}

// A file the run read or wrote, with its size and SHA-256.
json fileNode(const std::string& id, const std::string& name, const std::string& path, int64_t size,
              const std::string& sha256) {
  json facets = json::array({fileFacet(id, path, size)});
  if (!sha256.empty()) facets.push_back(contentFacet(id, size, {{"sha256", sha256}}));
  return {{"@id", id}, {"@type", "uco-observable:File"}, {"uco-core:name", name}, {"uco-core:hasFacet", facets}};
}

// source lies within target at offset, size bytes long.
std::string containedWithin(const std::string& id, const std::string& source, const std::string& target,
                            int64_t offset, int64_t size) {
  return "{\"@id\":\"" + id + "\",\"@type\":\"uco-observable:ObservableRelationship\",\"uco-core:source\":{\"@id\":\"" +
         source + "\"},\"uco-core:target\":{\"@id\":\"" + target +
         "\"},\"uco-core:kindOfRelationship\":\"Contained_Within\",\"uco-core:isDirectional\":true," +
         "\"uco-core:hasFacet\":[{\"@id\":\"" + id + "-facet\",\"@type\":\"uco-observable:DataRangeFacet\"," +
         "\"uco-observable:rangeOffset\":" + std::to_string(offset) +
         ",\"uco-observable:rangeSize\":" + std::to_string(size) + "}]}";
}

std::string sectorsText(const sectorSpan& s) {
  return "sectors " + std::to_string(s.startLba) + " to " + std::to_string(s.endLba);
}

std::string digestsText(const std::vector<digestFact>& digests) {
  std::vector<std::string> parts;
  for (const digestFact& d : digests) parts.push_back(d.algorithm + " " + d.hex);
  return joinStrings(parts, ", ");
}

// verify: the line's outcome in words, with the listed digest where the
// image gave another or none.
std::string lineText(const rangeFact& r) {
  std::string text = "line " + std::to_string(r.line) + " of the hash file: " + outcomeName(r.outcome);
  if (r.outcome != rangeOutcome::matched && !r.digests.empty()) text += "; listed " + digestsText(r.digests);
  if (!r.reason.empty()) text += "; " + r.reason;
  return text;
}

// The digests of the bytes the range holds now: calc's, a matched line's
// (the listed ones), a differing line's as the image gave them; none for
// sectors that could not be read.
const std::vector<digestFact>& contentDigests(const rangeFact& r) {
  static const std::vector<digestFact> none;
  if (r.outcome == rangeOutcome::unreadable) return none;
  return r.outcome == rangeOutcome::different ? r.computed : r.digests;
}

std::string segmentNode(const std::string& id, const rangeFact& r, bool verify) {
  std::string s = "{\"@id\":\"" + id + "\",\"@type\":\"uco-observable:ContentData\",\"uco-core:name\":\"" +
                  sectorsText(r.sectors) + "\"";
  if (verify) {
    s += ",\"uco-core:description\":" + quoted(lineText(r));
    s += std::string(",\"uco-observable:state\":\"") + outcomeName(r.outcome) + "\"";
    if (r.outcome != rangeOutcome::unreadable) {
      s += std::string(",\"uco-observable:hasChanged\":") + (r.outcome == rangeOutcome::different ? "true" : "false");
    }
  }
  return s + ",\"uco-core:hasFacet\":[" + contentFacetText(id, r.length, contentDigests(r)) + "]}";
}

// A hash-file line that names no range: a note on the hash file.
json unusableNode(const std::string& id, const std::string& hashFile, const rangeFact& r) {
  return {{"@id", id},
          {"@type", "uco-core:Annotation"},
          {"uco-core:name", "line " + std::to_string(r.line) + " of the hash file: unusable"},
          {"uco-core:statement", r.reason},
          {"uco-core:tag", "unusable"},
          {"uco-core:object", json::array({idRef(hashFile)})}};
}

json toolNode(const std::string& base, const runFacts& f) {
  std::string build = f.build + (f.revision.empty() ? "" : ", revision " + f.revision);
  return {{"@id", base + "tool"}, {"@type", "uco-tool:Tool"}, {"uco-core:name", f.program},
          {"uco-tool:version", f.version}, {"uco-core:description", build}};
}

json imageNode(const std::string& base, const runFacts& f) {
  std::string id = base + "image";
  json n = {{"@id", id}, {"@type", "uco-observable:Image"}, {"uco-core:name", f.image.path}};
  std::vector<std::string> about;
  if (!f.image.device.empty()) about.push_back(f.image.device);
  if (f.container) about.push_back(f.container->media);
  if (!f.wholeReason.empty()) about.push_back("no whole-image digest: " + f.wholeReason);
  if (!about.empty()) n["uco-core:description"] = joinStrings(about, "; ");
  n["uco-core:hasFacet"] = json::array({fileFacet(id, f.image.absolutePath, f.image.size),
                                        contentFacet(id, f.image.size, f.wholes)});
  return n;
}

std::string countsText(const runFacts& f) {
  std::string text = "exit code " + std::to_string(f.exitCode);
  if (f.command != "verify") return text;
  int64_t verified = f.listed - f.unusable - f.different - f.unreadableSegments;
  return text + "; " + std::to_string(f.listed) + " lines listed, " + std::to_string(verified) + " verified, " +
         std::to_string(f.different) + " different, " + std::to_string(f.unusable) + " unusable, " +
         std::to_string(f.unreadableSegments) + " unreadable";
}

json verdictNode(const std::string& base, const runFacts& f) {
  return {{"@id", base + "verdict"}, {"@type", "uco-core:Assertion"}, {"uco-core:name", "verdict"},
          {"uco-core:statement", verdictText(f)}, {"uco-core:description", countsText(f)}};
}

json actionNode(const std::string& base, const runFacts& f) {
  std::string line = commandLineText(f.words);
  json objects = json::array({idRef(base + "image")});
  if (!f.hashFile.empty()) objects.push_back(idRef(base + "hash-file"));
  json results = json::array({idRef(base + "verdict")});
  for (size_t i = 0; i < f.outputs.size(); i++) results.push_back(idRef(base + "output-" + std::to_string(i + 1)));
  json arguments = {{"@id", base + "action-arguments"}, {"@type", "uco-action:ActionArgumentFacet"},
                    {"uco-action:argumentName", "command line"}, {"uco-action:value", line}};
  json n = {{"@id", base + "action"}, {"@type", "case-investigation:InvestigativeAction"},
            {"uco-core:name", f.program + " " + f.command}, {"uco-core:description", line},
            {"uco-action:startTime", dateTime(f.startTime)}};
  if (!f.endTime.empty()) n["uco-action:endTime"] = dateTime(f.endTime);
  n["uco-action:actionStatus"] = f.failed ? "Error" : "Complete/Finish";
  n["uco-action:instrument"] = idRef(base + "tool");
  n["uco-action:object"] = objects;
  n["uco-action:result"] = results;
  n["uco-core:hasFacet"] = json::array({arguments});
  return n;
}

// "content in partition 1 (ext4), inode 21"
std::string explainedText(const explainedFact& e) {
  std::string text = e.kind.empty() ? "explained" : e.kind;
  if (!e.partition.empty()) text += " in " + e.partition;
  if (!e.fsType.empty()) text += " (" + e.fsType + ")";
  if (!e.inode.empty()) text += ", inode " + e.inode;
  return text + ", " + sectorsText(e.sectors);
}

json explainedNode(const std::string& id, const explainedFact& e) {
  bool file = !e.path.empty();
  json n = {{"@id", id}, {"@type", file ? "uco-observable:File" : "uco-observable:ContentData"},
            {"uco-core:description", explainedText(e)}};
  if (file) n["uco-core:hasFacet"] = json::array({fileFacet(id, e.path, -1)});
  return n;
}

}  // namespace

std::string caseRunId(const runFacts& f) {
  std::vector<std::string> parts = {f.command, f.startTime, f.host, f.image.absolutePath};
  parts.insert(parts.end(), f.words.begin(), f.words.end());
  std::string text;
  for (const std::string& p : parts) text.append(p).push_back('\0');
  std::unique_ptr<digestEngine> sha = newDigestEngine(digestAlgorithm::sha256);
  std::vector<uint8_t> digest;
  sha->write(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  sha->sum(&digest);
  return hexEncode(digest).substr(0, 16);
}

void caseReport::node(const std::string& text) { out_ << ",\n" << text; }

void caseReport::begin(const runFacts& f) {
  base_ = "kb:quarnel-" + caseRunId(f) + "-";
  verify_ = f.command == "verify";
  out_ << "{\"@context\":" << dump(context()) << ",\n\"@graph\":[\n" << dump(toolNode(base_, f));
}

void caseReport::range(const rangeFact& r) {
  if (!r.hasSectors) {
    node(dump(unusableNode(base_ + "unusable-" + std::to_string(r.line), base_ + "hash-file", r)));
    return;
  }
  segments_++;
  std::string id = base_ + "segment-" + std::to_string(segments_);
  node(segmentNode(id, r, verify_));
  node(containedWithin(id + "-range", id, base_ + "image", r.offset, r.length));
  if (r.outcome == rangeOutcome::different || r.outcome == rangeOutcome::unreadable) {
    kept_.push_back({r.offset, r.length, segments_});
    longest_ = std::max(longest_, r.length);
  }
}

void caseReport::end(const runFacts& f) {
  node(dump(imageNode(base_, f)));
  if (!f.hashFile.empty()) {
    node(dump(fileNode(base_ + "hash-file", "hash file", f.hashFile, -1, f.hashFileSha256)));
  }
  for (size_t i = 0; i < f.outputs.size(); i++) {
    const outputFact& o = f.outputs[i];
    node(dump(fileNode(base_ + "output-" + std::to_string(i + 1), o.role, o.path, o.size, o.sha256)));
  }
  explainedNodes(f);
  node(dump(verdictNode(base_, f)));
  node(dump(actionNode(base_, f)));
  out_ << "\n]}\n";
  out_.flush();
}

void caseReport::explainedNodes(const runFacts& f) {
  std::sort(kept_.begin(), kept_.end(), [](const keptSegment& a, const keptSegment& b) { return a.offset < b.offset; });
  for (size_t i = 0; i < f.explained.size(); i++) {
    const explainedFact& e = f.explained[i];
    std::string id = base_ + "explained-" + std::to_string(i + 1);
    node(dump(explainedNode(id, e)));
    int64_t start = e.sectors.startLba * kReportSectorSize;
    int64_t end = (e.sectors.endLba + 1) * kReportSectorSize;
    for (const keptSegment& s : segmentsOf(f, e)) {
      int64_t from = std::max(start, s.offset);
      int64_t to = std::min(end, s.offset + s.length);
      if (to <= from) continue;
      std::string segment = base_ + "segment-" + std::to_string(s.number);
      node(containedWithin(id + "-in-segment-" + std::to_string(s.number), id, segment, from - s.offset, to - from));
    }
  }
}

// The segments an explained span overlaps: for calc by the segment size
// (its segments lie end to end from byte 0), for verify among the ranges
// that differed or could not be read.
std::vector<caseReport::keptSegment> caseReport::segmentsOf(const runFacts& f, const explainedFact& e) const {
  int64_t start = e.sectors.startLba * kReportSectorSize;
  int64_t end = (e.sectors.endLba + 1) * kReportSectorSize;
  std::vector<keptSegment> found;
  if (!verify_) {
    if (f.segmentSize <= 0) return found;
    for (int64_t n = start / f.segmentSize; n * f.segmentSize < end && n < segments_; n++) {
      int64_t offset = n * f.segmentSize;
      found.push_back({offset, std::min(f.segmentSize, f.image.size - offset), n + 1});
    }
    return found;
  }
  auto first = std::lower_bound(kept_.begin(), kept_.end(), start - longest_ + 1,
                                [](const keptSegment& s, int64_t at) { return s.offset < at; });
  for (auto it = first; it != kept_.end() && it->offset < end; ++it) {
    if (it->offset + it->length > start) found.push_back(*it);
  }
  return found;
}
