#include "reports/case_report.h"

#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>

#include "reports/report_text.h"
#include "reports/sample_run.h"
#include "testing/fake_output.h"

namespace {

using json = nlohmann::json;
constexpr int64_t kMiB = 1024 * 1024;

json reportOf(const sampleRun& run) {
  fakeOutput out("run.jsonld");
  caseReport writer(out);
  writeReport(writer, run);
  EXPECT_EQ(writer.error(), std::nullopt);
  return json::parse(out.data());
}

// Every node the document describes (more than a reference), by its id;
// a second description of one id fails the test.
void collect(const json& value, std::map<std::string, json>* nodes) {
  if (value.is_object()) {
    if (value.contains("@id") && value.size() > 1) {
      EXPECT_TRUE(nodes->emplace(value["@id"].get<std::string>(), value).second) << value["@id"];
    }
    for (const auto& [key, inner] : value.items()) collect(inner, nodes);
  } else if (value.is_array()) {
    for (const json& inner : value) collect(inner, nodes);
  }
}

struct graph {
  std::string base;  // "kb:quarnel-<run id>-"
  std::map<std::string, json> nodes;
  const json& at(const std::string& suffix) const { return nodes.at(base + suffix); }
  bool has(const std::string& suffix) const { return nodes.count(base + suffix) > 0; }
};

graph graphOf(const sampleRun& run) {
  json doc = reportOf(run);
  EXPECT_EQ(doc["@context"]["uco-observable"], "https://ontology.unifiedcyberontology.org/uco/observable/");
  EXPECT_EQ(doc["@context"]["case-investigation"], "https://ontology.caseontology.org/case/investigation/");
  graph g{"kb:quarnel-" + caseRunId(run.facts) + "-", {}};
  collect(doc["@graph"], &g.nodes);
  for (const auto& [id, node] : g.nodes) EXPECT_TRUE(id.starts_with(g.base)) << id;
  return g;
}

// The digests of a node with a content data facet, as "method value".
std::vector<std::string> hashesOf(const json& node) {
  std::vector<std::string> found;
  for (const json& facet : node["uco-core:hasFacet"]) {
    if (facet["@type"] != "uco-observable:ContentDataFacet" || !facet.contains("uco-observable:hash")) continue;
    for (const json& h : facet["uco-observable:hash"]) {
      EXPECT_EQ(h["uco-types:hashValue"]["@type"], "xsd:hexBinary");
      found.push_back(h["uco-types:hashMethod"].get<std::string>() + " " +
                      h["uco-types:hashValue"]["@value"].get<std::string>());
    }
  }
  return found;
}

// The data range of a relationship: {offset, size}.
std::pair<int64_t, int64_t> rangeOf(const json& relationship) {
  const json& facet = relationship["uco-core:hasFacet"][0];
  EXPECT_EQ(facet["@type"], "uco-observable:DataRangeFacet");
  return {facet["uco-observable:rangeOffset"], facet["uco-observable:rangeSize"]};
}

TEST(CaseReport, EverySegmentIsContentDataWithinTheImageAtItsRange) {
  sampleRun run = calcRun(5 * kMiB + 100, 2 * kMiB, true);
  run.facts.wholes = {{"md5", std::string(32, '1')}, {"sha256", std::string(64, '2')}};
  graph g = graphOf(run);
  for (size_t i = 0; i < run.ranges.size(); i++) {
    SCOPED_TRACE(i);
    std::string segment = "segment-" + std::to_string(i + 1);
    EXPECT_EQ(g.at(segment)["@type"], "uco-observable:ContentData");
    EXPECT_EQ(hashesOf(g.at(segment)), (std::vector<std::string>{"MD5 " + run.ranges[i].digests[0].hex,
                                                                  "SHA1 " + run.ranges[i].digests[1].hex}));
    const json& relation = g.at(segment + "-range");
    EXPECT_EQ(relation["@type"], "uco-observable:ObservableRelationship");
    EXPECT_EQ(relation["uco-core:source"]["@id"], g.base + segment);
    EXPECT_EQ(relation["uco-core:target"]["@id"], g.base + "image");
    EXPECT_EQ(relation["uco-core:kindOfRelationship"], "Contained_Within");
    EXPECT_EQ(relation["uco-core:isDirectional"], true);
    EXPECT_EQ(rangeOf(relation), std::make_pair(run.ranges[i].offset, run.ranges[i].length));
  }
  EXPECT_FALSE(g.has("segment-4"));
  EXPECT_EQ(rangeOf(g.at("segment-3-range")), std::make_pair(4 * kMiB, kMiB + 100));
  const json& image = g.at("image");
  EXPECT_EQ(image["@type"], "uco-observable:Image");
  EXPECT_EQ(image["uco-core:hasFacet"][0]["uco-observable:filePath"], run.facts.image.absolutePath);
  EXPECT_EQ(image["uco-core:hasFacet"][1]["uco-observable:sizeInBytes"], 5 * kMiB + 100);
  EXPECT_EQ(hashesOf(image),
            (std::vector<std::string>{"MD5 " + std::string(32, '1'), "SHA256 " + std::string(64, '2')}));
  EXPECT_EQ(g.at("output-1")["uco-core:hasFacet"][0]["uco-observable:filePath"], "Hashes-disk.img-md5.csv");
  EXPECT_EQ(hashesOf(g.at("output-1")), std::vector<std::string>{"SHA256 " + std::string(64, 'b')});
}

TEST(CaseReport, TheRunIsAnInvestigativeActionWithItsToolTimesAndVerdict) {
  sampleRun run = calcRun(3 * kMiB, 2 * kMiB);
  graph g = graphOf(run);
  const json& action = g.at("action");
  EXPECT_EQ(action["@type"], "case-investigation:InvestigativeAction");
  EXPECT_EQ(action["uco-action:startTime"], json({{"@type", "xsd:dateTime"}, {"@value", run.facts.startTime}}));
  EXPECT_EQ(action["uco-action:endTime"]["@value"], run.facts.endTime);
  EXPECT_EQ(action["uco-action:actionStatus"], "Complete/Finish");
  EXPECT_EQ(action["uco-action:instrument"]["@id"], g.base + "tool");
  EXPECT_EQ(action["uco-action:object"], json::array({{{"@id", g.base + "image"}}}));
  EXPECT_EQ(action["uco-action:result"],
            json::array({{{"@id", g.base + "verdict"}}, {{"@id", g.base + "output-1"}}}));
  EXPECT_EQ(action["uco-core:hasFacet"][0]["uco-action:value"], commandLineText(run.facts.words));
  EXPECT_EQ(g.at("tool")["uco-core:name"], "quarnel");
  EXPECT_EQ(g.at("tool")["uco-tool:version"], "2.0.0");
  EXPECT_EQ(g.at("verdict")["@type"], "uco-core:Assertion");
  EXPECT_EQ(g.at("verdict")["uco-core:statement"], "Hashed: 3 MiB in segments of 2 MiB, md5");

  run.facts.failed = true;
  run.facts.error = "read disk.img at sector 3 (byte 1536): Input/output error";
  run.facts.image.path = "disk\xff.img";
  graph failed = graphOf(run);
  EXPECT_EQ(failed.at("action")["uco-action:actionStatus"], "Error");
  EXPECT_EQ(failed.at("verdict")["uco-core:statement"], "Failed: " + run.facts.error);
  EXPECT_EQ(failed.at("image")["uco-core:name"], "disk\xef\xbf\xbd.img");
}

// A matched line holds the digest it lists; a differing one the digest the
// image gave, the listed one in its words; an unreadable one none; a line
// without a range is a note on the hash file.
TEST(CaseReport, VerifyGivesEachLineItsOutcome) {
  sampleRun run = verifyRun();
  run.ranges[7].outcome = rangeOutcome::unreadable;
  run.ranges[7].reason = "sectors 14336 to 14337 unreadable";
  graph g = graphOf(run);
  const json& matched = g.at("segment-1");
  EXPECT_EQ(matched["uco-observable:state"], "matched");
  EXPECT_EQ(matched["uco-observable:hasChanged"], false);
  EXPECT_EQ(matched["uco-core:description"], "line 1 of the hash file: matched");
  EXPECT_EQ(hashesOf(matched), std::vector<std::string>{"MD5 " + run.ranges[0].digests[0].hex});
  const json& different = g.at("segment-4");
  EXPECT_EQ(different["uco-observable:hasChanged"], true);
  EXPECT_EQ(different["uco-core:description"],
            "line 4 of the hash file: different; listed md5 " + run.ranges[3].digests[0].hex);
  EXPECT_EQ(hashesOf(different), std::vector<std::string>{"MD5 " + run.ranges[3].computed[0].hex});
  // Line 6 names no range: the segments after it are numbered on.
  EXPECT_EQ(rangeOf(g.at("segment-6-range")).first, 6 * 2 * kMiB);
  const json& unreadable = g.at("segment-7");
  EXPECT_EQ(unreadable["uco-observable:state"], "unreadable");
  EXPECT_FALSE(unreadable.contains("uco-observable:hasChanged"));
  EXPECT_TRUE(hashesOf(unreadable).empty());
  EXPECT_EQ(unreadable["uco-core:description"], "line 8 of the hash file: unreadable; listed md5 " +
                                                     run.ranges[7].digests[0].hex + "; " + run.ranges[7].reason);
  EXPECT_FALSE(g.has("segment-9"));
  const json& unusable = g.at("unusable-6");
  EXPECT_EQ(unusable["@type"], "uco-core:Annotation");
  EXPECT_EQ(unusable["uco-core:statement"], run.ranges[5].reason);
  EXPECT_EQ(unusable["uco-core:object"][0]["@id"], g.base + "hash-file");
  EXPECT_EQ(hashesOf(g.at("hash-file")), std::vector<std::string>{"SHA256 " + std::string(64, 'c')});
  // The run does not say how large the hash file is: no size, rather than a made-up one.
  EXPECT_FALSE(g.at("hash-file")["uco-core:hasFacet"][1].contains("uco-observable:sizeInBytes"));
  EXPECT_EQ(g.at("action")["uco-action:object"][1]["@id"], g.base + "hash-file");
  EXPECT_EQ(g.at("verdict")["uco-core:statement"], verdictText(run.facts));
  EXPECT_EQ(g.at("verdict")["uco-core:description"],
            "exit code 2; 9 lines listed, 7 verified, 1 different, 1 unusable, 0 unreadable");
}

// The explained sectors of a file lie within the segments they overlap,
// at the offset within each.
TEST(CaseReport, ExplainedFilesLieWithinTheSegmentsTheyHit) {
  struct explainCase {
    const char* title;
    bool verify;
    sectorSpan sectors;
    std::vector<std::string> segments;  // the relationships' targets, in order
    std::vector<std::pair<int64_t, int64_t>> ranges;
  };
  const int64_t segmentSectors = 2 * kMiB / 512;
  const std::vector<explainCase> cases = {
      {"verify, within one segment", true, {3 * segmentSectors + 10, 3 * segmentSectors + 11}, {"segment-4"},
       {{10 * 512, 1024}}},
      {"verify, across two differing segments", true, {4 * segmentSectors - 2, 4 * segmentSectors + 1},
       {"segment-4", "segment-5"}, {{2 * kMiB - 1024, 1024}, {0, 1024}}},
      {"calc, across two segments", false, {segmentSectors - 1, segmentSectors}, {"segment-1", "segment-2"},
       {{2 * kMiB - 512, 512}, {0, 512}}},
      {"calc, the partial last segment", false, {2 * segmentSectors, 2 * segmentSectors}, {"segment-3"},
       {{0, 512}}},
  };
  for (const explainCase& c : cases) {
    SCOPED_TRACE(c.title);
    sampleRun run = c.verify ? verifyRun() : calcRun(5 * kMiB, 2 * kMiB);
    if (c.verify) run.ranges[4].outcome = rangeOutcome::different;
    run.facts.explained.push_back({c.sectors, "Linux at sector 2048", "ext4", "content", "/a <b>", "21"});
    run.facts.explained.push_back({{1, 1}, "", "", "partition table", "", ""});
    graph g = graphOf(run);
    const json& file = g.at("explained-1");
    EXPECT_EQ(file["@type"], "uco-observable:File");
    EXPECT_EQ(file["uco-core:hasFacet"][0]["uco-observable:filePath"], "/a <b>");
    for (size_t i = 0; i < c.segments.size(); i++) {
      const json& relation = g.at("explained-1-in-" + c.segments[i]);
      EXPECT_EQ(relation["uco-core:source"]["@id"], g.base + "explained-1");
      EXPECT_EQ(relation["uco-core:target"]["@id"], g.base + c.segments[i]);
      EXPECT_EQ(rangeOf(relation), c.ranges[i]);
    }
    size_t relations = 0;
    for (const auto& [id, node] : g.nodes) {
      relations += node.contains("uco-core:source") &&
                   node["uco-core:source"]["@id"].get<std::string>().starts_with(g.base + "explained-");
    }
    // The partition table lies in segment 1: calc relates it, verify does not (segment 1 matched).
    EXPECT_EQ(relations, c.segments.size() + (c.verify ? 0 : 1));
    EXPECT_EQ(g.at("explained-2")["@type"], "uco-observable:ContentData");
    EXPECT_EQ(g.at("explained-2")["uco-core:description"], "partition table, sectors 1 to 1");
  }
}

TEST(CaseReport, TheRunIdIsTheSameForTheSameRunAndDiffersForAnother) {
  runFacts base = calcRun(3 * kMiB, 2 * kMiB).facts;
  std::string id = caseRunId(base);
  EXPECT_EQ(id.size(), 16u);
  EXPECT_EQ(caseRunId(calcRun(3 * kMiB, 2 * kMiB).facts), id);
  struct change {
    const char* what;
    void (*apply)(runFacts&);
  };
  const change changes[] = {
      {"start time", [](runFacts& f) { f.startTime = "2026-12-16T10:00:00.001Z"; }},
      {"host", [](runFacts& f) { f.host = "lab-8"; }},
      {"image", [](runFacts& f) { f.image.absolutePath = "/cases/other.img"; }},
      {"command", [](runFacts& f) { f.command = "verify"; }},
      {"command line", [](runFacts& f) { f.words.push_back("-w"); }},
      {"joined differently", [](runFacts& f) { f.host = "lab-72026-12-16T10:00:00.000Z"; f.startTime = ""; }},
  };
  for (const change& c : changes) {
    runFacts f = base;
    c.apply(f);
    EXPECT_NE(caseRunId(f), id) << c.what;
  }
}

// An outputFile that keeps only how much it was given, for reports far
// larger than a test should hold.
class countingOutput : public outputFile {
 public:
  int64_t size() const { return size_; }
  const std::string& tail() const { return tail_; }
  Error Close() override { return std::nullopt; }
  const std::string& Name() const override { return name_; }
  writeResult Write(std::span<const uint8_t> bytes) override {
    size_ += static_cast<int64_t>(bytes.size());
    tail_.assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return {static_cast<int64_t>(bytes.size()), std::nullopt};
  }
  Error Sync() override { return std::nullopt; }
  Error Truncate(int64_t) override { return std::nullopt; }

 private:
  std::string name_ = "run.jsonld";
  int64_t size_ = 0;
  std::string tail_;
};

// A terabyte of 2 MiB segments: every segment reaches the file as it
// comes (no more than the sink's buffer waits), and takes as many bytes as
// one of a small run, give or take its longer numbers.
TEST(CaseReport, TerabyteOfSegmentsIsWrittenAsItComes) {
  // The bytes of one segment: a small report with four against one with none.
  auto sizeWith = [](size_t ranges) {
    sampleRun small = verifyRun();
    small.ranges.resize(ranges);
    fakeOutput smallOut("small.jsonld");
    caseReport smallWriter(smallOut);
    writeReport(smallWriter, small);
    return static_cast<int64_t>(smallOut.data().size());
  };
  int64_t perSegment = (sizeWith(4) - sizeWith(0)) / 4;

  const int64_t tib = 1024 * 1024 * kMiB;
  const int64_t segments = tib / (2 * kMiB);
  countingOutput out;
  caseReport writer(out);
  sampleRun run = verifyRun();
  run.facts.image.size = tib;
  writer.begin(run.facts);
  for (int64_t i = 0; i < segments; i++) {
    rangeFact r = byteRange(i % 100 == 0 ? rangeOutcome::different : rangeOutcome::matched, i * 2 * kMiB, 2 * kMiB);
    r.digests = {{"md5", std::string(32, 'e')}};
    if (r.outcome == rangeOutcome::different) r.computed = {{"md5", std::string(32, 'f')}};
    r.line = i + 1;
    writer.range(r);
    if (i % 4096 == 0) {
      ASSERT_GE(out.size(), i * (perSegment - 100) - static_cast<int64_t>(textSink::kBufferSize)) << i;
    }
  }
  writer.end(run.facts);
  EXPECT_EQ(writer.error(), std::nullopt);
  EXPECT_LE(out.size() / segments, perSegment + 40);
  EXPECT_TRUE(out.tail().ends_with("\n]}\n"));
}

}  // namespace
