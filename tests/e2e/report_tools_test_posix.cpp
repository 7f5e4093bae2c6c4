// The reports of real runs with the field's own tools: xmllint against the
// DFXML schema, Python's jsonschema against doc/report.schema.json, rdflib's
// SPARQL over the CASE/UCO graph, and the HTML page rendered by headless
// Chromium, its map read back from pixels.
#include <gtest/gtest.h>

#include <sstream>

#include <nlohmann/json.hpp>

#include "base/build_info.h"
#include "e2e/run_util.h"
#include "testing/sample_digests.h"

namespace {

constexpr int64_t MiB = 1024 * 1024;
const std::string kSource = QUARNEL_SOURCE_DIR;

// verify of a 10-segment image whose fourth segment was changed, with every
// kind of report.
class ReportTools : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.write("img.dd", sampleBytes(20 * MiB));
    dir_.write("before.dd", sampleBytes(20 * MiB));
    ASSERT_EQ(dir_.run({"calc", "img.dd", "md5", "sha1", "-s", "2M", "-w", "-r", "calc.xml", "-r", "calc.json", "-r",
                        "calc.jsonld"})
                  .code,
              0);
    dir_.patch("img.dd", 7 * MiB, "changed");
    runResult r = dir_.run({"verify", "img.dd", "Hashes-img.dd-md5.csv", "-r", "verify.xml", "-r",
                            "verify.json", "-r", "verify.html", "-r", "verify.jsonld"});
    ASSERT_EQ(r.code, 1) << r.out << r.err;
  }

  runResult tool(const std::string& program, const std::vector<std::string>& argv) {
    return dir_.runProgram(program, argv);
  }
  void screenshot(const std::string& html);

  runDir dir_;
};

TEST_F(ReportTools, DfxmlOfCalcAndVerifyIsValid) {
  std::string schema = kSource + "/tests/reports/dfxml-schema/dfxml.xsd";
  for (const char* name : {"calc.xml", "verify.xml"}) {
    runResult r = tool("/usr/bin/xmllint", {"xmllint", "--noout", "--nonet", "--schema", schema, name});
    EXPECT_EQ(r.code, 0) << name << ": " << r.err;
  }
}

TEST_F(ReportTools, JsonOfCalcAndVerifyIsValid) {
  std::string check = kSource + "/tests/reports/check_json_schema.py";
  for (const char* name : {"calc.json", "verify.json"}) {
    runResult r = tool("/usr/bin/python3", {"python3", check, kSource + "/doc/report.schema.json", name});
    EXPECT_EQ(r.code, 0) << name << ": " << r.out << r.err;
  }
}

// The CASE/UCO graph read by rdflib: every segment's range and digests
// against the image's own bytes (calc's against the image before the change),
// the image's size and whole digests, the tool and its times, the verdict,
// and the one segment that differs; every node's id once.
// verify with a block map: two bytes changed in two segments give two runs
// of changed 64 KiB blocks, which each report lists as the Changed- file
// does, with the map and its SHA-256; the DFXML and JSON still validate.
TEST(ReportToolsBlocks, TheChangedBlocksOfARunWithABlockMapInEveryReport) {
  runDir dir;
  dir.write("img.dd", sampleBytes(20 * MiB));
  ASSERT_EQ(dir.run({"calc", "-q", "-s", "2M", "--blocks", "img.dd", "md5"}).code, 0);
  const int64_t changedBytes[] = {3 * MiB + 10, 7 * MiB + 70000};
  for (int64_t at : changedBytes) dir.patch("img.dd", at, "#");
  runResult r = dir.run({"verify", "-q", "img.dd", "Hashes-img.dd-md5.csv", "-r", "v.xml", "-r", "v.json", "-r", "v.html"});
  ASSERT_EQ(r.code, 2) << r.out << r.err;  // two segments differ
  std::string changedFile;
  std::vector<std::pair<int64_t, int64_t>> blocks;
  for (int64_t at : changedBytes) {
    int64_t first = at / (64 * 1024) * 128;
    blocks.push_back({first, first + 127});
    changedFile += std::to_string(first) + "," + std::to_string(first + 127) + "\r\n";
  }
  ASSERT_EQ(dir.read("Changed-Diffs-Hashes-img.dd-md5.csv"), changedFile);
  std::string mapSha = hexDigest("sha256", dir.read("Blocks-img.dd.blk"));

  std::string xml = dir.read("v.xml");
  EXPECT_NE(xml.find(" block_map=\"Blocks-img.dd.blk\" block_map_sha256=\"" + mapSha + "\""), std::string::npos)
      << xml;
  std::string html = dir.read("v.html");
  EXPECT_NE(html.find("<tr><th>block map sha256</th><td><code>" + mapSha + "</code></td></tr>"), std::string::npos);
  nlohmann::json j = nlohmann::json::parse(dir.read("v.json"));
  EXPECT_EQ(j["blockMap"]["sha256"], mapSha);
  nlohmann::json spans = nlohmann::json::array();
  std::string elements;
  std::string rows;
  for (const auto& [first, last] : blocks) {
    spans.push_back({{"startLba", first}, {"endLba", last}});
    elements += "    <q:changed_blocks start_lba=\"" + std::to_string(first) + "\" end_lba=\"" + std::to_string(last) +
                "\"/>\n";
    rows += "<tr><td class=\"n\">" + std::to_string(first) + "</td><td class=\"n\">" + std::to_string(last) +
            "</td><td class=\"n\">65536</td></tr>\n";
  }
  EXPECT_EQ(j["result"]["changedBlocks"], spans);
  EXPECT_NE(xml.find(elements), std::string::npos) << xml;
  EXPECT_NE(html.find("<h2>Changed blocks</h2>\n<table><tr><th>first sector</th><th>last sector</th><th>bytes</th></tr>\n" +
                      rows + "</table>\n"),
            std::string::npos);

  std::string schema = kSource + "/tests/reports/dfxml-schema/dfxml.xsd";
  runResult x = dir.runProgram("/usr/bin/xmllint", {"xmllint", "--noout", "--nonet", "--schema", schema, "v.xml"});
  EXPECT_EQ(x.code, 0) << x.err;
  runResult v = dir.runProgram("/usr/bin/python3", {"python3", kSource + "/tests/reports/check_json_schema.py",
                                                    kSource + "/doc/report.schema.json", "v.json"});
  EXPECT_EQ(v.code, 0) << v.out << v.err;
}

TEST_F(ReportTools, CaseGraphOfCalcAndVerifyAnswersTheQueries) {
  using json = nlohmann::json;
  json calc = {{"image", "before.dd"}, {"segmentSize", 2 * MiB}, {"tool", "quarnel"}, {"version", kProgramVersion},
               {"verdict", "Hashed: 20 MiB in segments of 2 MiB, md5 and sha1"}, {"digests", {"md5", "sha1"}},
               {"whole", {"md5", "sha1"}}};
  json verify = {{"image", "img.dd"}, {"segmentSize", 2 * MiB}, {"tool", "quarnel"}, {"version", kProgramVersion},
                 {"verdict", "Changed: 1 segment differs"}, {"digests", {"md5"}}, {"whole", json::array()},
                 {"changed", {6 * MiB}}};
  dir_.write("calc.expect", calc.dump());
  dir_.write("verify.expect", verify.dump());
  std::string check = kSource + "/tests/reports/check_case_report.py";
  for (const char* name : {"calc", "verify"}) {
    std::string report = std::string(name) + ".jsonld";
    runResult r = tool("/usr/bin/python3", {"python3", check, report, std::string(name) + ".expect"});
    if (r.code == 77) GTEST_SKIP() << r.out;
    EXPECT_EQ(r.code, 0) << name << ": " << r.out << r.err;
    EXPECT_TRUE(r.out.starts_with("10 segments, ")) << r.out;
  }
}

// Colour runs along the map, as "COLOUR FIRST LAST" lines.
std::vector<std::string> mapRuns(const std::string& text) {
  std::vector<std::string> runs;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) runs.push_back(line);
  return runs;
}

// A browser's start takes seconds: run only in the tree that runs slow cases.
class ReportBrowserSlow : public ReportTools {};

// Headless Chromium's picture of the page html, as shot.png.
void ReportTools::screenshot(const std::string& html) {
  runResult shot = tool("/usr/bin/chromium",
                        {"chromium", "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic",
                         "--no-first-run", "--disable-background-networking", "--disable-component-update",
                         "--disable-sync", "--user-data-dir=" + dir_.absolute("profile"),
                         "--window-size=1200,900", "--screenshot=" + dir_.absolute("shot.png"),
                         "file://" + dir_.absolute(html)});
  ASSERT_TRUE(dir_.exists("shot.png")) << shot.err;
}

TEST_F(ReportBrowserSlow, DrawsTheChangedSegmentWhereItLies) {
  ASSERT_NO_FATAL_FAILURE(screenshot("verify.html"));
  // Matched, different, not covered, unusable, unreadable.
  runResult colours = tool("/usr/bin/python3", {"python3", kSource + "/tests/reports/map_colours.py",
                                                dir_.absolute("shot.png"), "#2e8b3a", "#d0202a", "#c8c8c8",
                                                "#e08a00", "#5a2a82"});
  ASSERT_EQ(colours.code, 0) << colours.err;
  // The fourth of ten segments: the fourth tenth of the 1,000-pixel strip.
  std::vector<std::string> want = {"#2e8b3a 0 299", "#d0202a 300 399", "#2e8b3a 400 999"};
  EXPECT_EQ(mapRuns(colours.out), want);
}

// An image grown by 2 MiB after calc: the map shows its tail as not
// covered, and the verdict stands in a colour of its own.
TEST_F(ReportBrowserSlow, GrownImageShowsItsTailUncoveredAndItsVerdictColour) {
  ASSERT_EQ(dir_.run({"calc", "img.dd", "md5", "-s", "2M"}).code, 0);
  dir_.patch("img.dd", 20 * MiB, sampleBytes(2 * MiB));
  ASSERT_EQ(dir_.run({"verify", "img.dd", "Hashes-img.dd-md5.csv", "-r", "grown.html"}).code, 0);
  ASSERT_NO_FATAL_FAILURE(screenshot("grown.html"));
  const std::string map_colours = kSource + "/tests/reports/map_colours.py";
  runResult colours = tool("/usr/bin/python3", {"python3", map_colours, dir_.absolute("shot.png"), "#2e8b3a",
                                                "#d0202a", "#c8c8c8"});
  ASSERT_EQ(colours.code, 0) << colours.err;
  // 20 of 22 MiB: 909 whole columns matched, the rest not covered.
  EXPECT_EQ(mapRuns(colours.out), (std::vector<std::string>{"#2e8b3a 0 908", "#c8c8c8 909 999"}));
  // The border of the verdict, which nothing else on the page has.
  runResult verdict =
      tool("/usr/bin/python3", {"python3", map_colours, dir_.absolute("shot.png"), "--count", "#c9a800"});
  ASSERT_EQ(verdict.code, 0) << verdict.err;
  ASSERT_TRUE(verdict.out.starts_with("#c9a800 ")) << verdict.out;
  EXPECT_GT(std::stoi(verdict.out.substr(8)), 100) << verdict.out;
}

}  // namespace
