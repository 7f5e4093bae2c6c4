#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <regex>

#include "reports/dfxml_report.h"
#include "reports/html_page.h"
#include "reports/html_report.h"
#include "reports/json_report.h"
#include "reports/report_format.h"
#include "reports/report_text.h"
#include "reports/xml_text.h"
#include "reports/sample_run.h"
#include "testing/fake_output.h"

namespace {

using json = nlohmann::json;
constexpr int64_t kMiB = 1024 * 1024;

// Also expects that the writer reports no error after end, so tests using it need not check that
// themselves.
template <typename writerType>
std::string reportText(const sampleRun& run) {
  fakeOutput out("report");
  writerType writer(out);
  writeReport(writer, run);
  EXPECT_EQ(writer.error(), std::nullopt);
  return out.data();
}

// Moves on by one character after a hit, so overlapping occurrences count too: "aa" occurs twice
// in "aaa".
size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

TEST(ReportFormat, ExtensionPicksTheWriter) {
  struct row {
    const char* path;
    std::optional<reportFormat> want;
  } rows[] = {{"r.xml", reportFormat::dfxml}, {"dir.json/r.DFXML", reportFormat::dfxml},
              {"r.json", reportFormat::json}, {"R.HTML", reportFormat::html},
              {"run.JSONLD", reportFormat::caseJsonld}, {"r.jsonld.json", reportFormat::json},
              {"r.htm", std::nullopt},        {"r.json.txt", std::nullopt},
              {"xml", std::nullopt}};
  for (const row& r : rows) EXPECT_EQ(reportFormatOf(r.path), r.want) << r.path;
  EXPECT_EQ(knownReportExtensions(), ".xml, .dfxml, .json, .html or .jsonld");
  EXPECT_EQ(reportFilePatterns(), (std::vector<std::string>{"*.xml", "*.dfxml", "*.json", "*.html", "*.jsonld"}));
}

TEST(JsonReport, CalcParsesBackToTheRunsFacts) {
  sampleRun run = calcRun(5 * kMiB + 100, 2 * kMiB, true);
  json j = json::parse(reportText<jsonReport>(run));
  EXPECT_EQ(j["command"], "calc");
  EXPECT_EQ(j["image"]["path"], run.facts.image.path);
  EXPECT_EQ(j["creator"]["commandLine"], run.facts.words);
  ASSERT_EQ(j["ranges"].size(), run.ranges.size());
  for (size_t i = 0; i < run.ranges.size(); i++) {
    const json& r = j["ranges"][i];
    EXPECT_EQ(r["startLba"], run.ranges[i].sectors.startLba);
    EXPECT_EQ(r["endLba"], run.ranges[i].sectors.endLba);
    // calcRun adds md5 before sha1, so index 0 is md5 and index 1 is sha1.
    EXPECT_EQ(r["digests"]["md5"], run.ranges[i].digests[0].hex);
    EXPECT_EQ(r["digests"]["sha1"], run.ranges[i].digests[1].hex);
  }
  // 5 MiB + 100 bytes in 2 MiB segments leaves 1 MiB + 100 bytes for the third range.
  EXPECT_EQ(j["ranges"].back()["length"], 1 * kMiB + 100);
  EXPECT_EQ(j["result"]["outcome"], "completed");
  EXPECT_EQ(j["result"]["outputs"][0]["sha256"], std::string(64, 'b'));
}

TEST(JsonReport, VerifyListsEveryOutcomeAndTheCounts) {
  sampleRun run = verifyRun();
  json j = json::parse(reportText<jsonReport>(run));
  std::vector<std::string> outcomes;
  for (const json& r : j["ranges"]) outcomes.push_back(r["outcome"]);
  std::vector<std::string> want = {"matched", "matched", "matched",   "different", "matched",
                                   "unusable", "matched", "matched",  "matched"};
  EXPECT_EQ(outcomes, want);
  // A 2 MiB segment has 4096 sectors of 512 bytes, so segment 3 starts at sector 12288.
  EXPECT_EQ(j["ranges"][3]["startLba"], 3 * 4096);
  EXPECT_EQ(j["ranges"][3]["computed"]["md5"], run.ranges[3].computed[0].hex);
  EXPECT_EQ(j["ranges"][5]["line"], 6);
  EXPECT_EQ(j["ranges"][5]["reason"], run.ranges[5].reason);
  // An unusable line names no place in the image, so the key must be absent rather than zero.
  EXPECT_FALSE(j["ranges"][5].contains("startLba"));
  // Verified is what remains of the listed lines: 9 - 1 different - 1 unusable = 7.
  EXPECT_EQ(j["result"]["counts"],
            json({{"listed", 9}, {"verified", 7}, {"different", 1}, {"unusable", 1}, {"unreadable", 0}}));
  // 8 of 10 segments: the differing one was read and counts as covered, while the unusable line's
  // segment and the unlisted last one do not.
  EXPECT_EQ(j["result"]["coveredShare"], "80.00%");
  EXPECT_EQ(j["result"]["exitCode"], 2);
  EXPECT_EQ(j["result"]["verdict"], "Changed: 1 segment differs; 1 line of the hash file unusable");
  EXPECT_EQ(j["hashFile"]["sha256"], std::string(64, 'c'));
}

TEST(JsonReport, FailedRunSaysSoAndBytesThatAreNoUtf8SurviveAsReplacement) {
  sampleRun run = calcRun(4096, 2048);
  run.facts.failed = true;
  run.facts.error = "read disk.img at sector 3 (byte 1536): Input/output error";
  run.facts.exitCode = 255;
  // The byte 0xFF is never valid in UTF-8, and JSON text must be UTF-8; it has to come back as
  // U+FFFD, the bytes EF BF BD.
  run.facts.image.path = "disk\xff.img";
  json j = json::parse(reportText<jsonReport>(run));
  EXPECT_EQ(j["result"]["failed"], true);
  EXPECT_EQ(j["result"]["error"], run.facts.error);
  EXPECT_EQ(j["result"]["outcome"], "error: " + run.facts.error);
  EXPECT_EQ(j["image"]["path"], "disk\xef\xbf\xbd.img");
}

TEST(DfxmlReport, OneByteRunPerRangeWithUpperCaseDigestTypes) {
  sampleRun run = calcRun(5 * kMiB + 100, 2 * kMiB, true);
  std::string xml = reportText<dfxmlReport>(run);
  EXPECT_EQ(count(xml, "<byte_run "), 3u);
  // The third range starts at 2 * 2 MiB = 4194304, which is sector 8192. The end sector is
  // inclusive: sector 10240 holds just the last 100 bytes.
  EXPECT_NE(xml.find("<byte_run img_offset=\"4194304\" len=\"1048676\" q:start_lba=\"8192\" q:end_lba=\"10240\""),
            std::string::npos);
  EXPECT_EQ(count(xml, "<hashdigest type=\"MD5\">"), 3u);
  EXPECT_EQ(count(xml, "<hashdigest type=\"SHA1\">"), 3u);
  // Markup characters of the path never reach the document raw.
  EXPECT_NE(xml.find("<image_filename>disk &lt;1&gt; &amp; &quot;2&quot;.img</image_filename>"), std::string::npos);
}

TEST(HtmlReport, PageLoadsNothingFromOutsideAndEscapesNames) {
  std::string html = reportText<htmlReport>(verifyRun());
  EXPECT_NE(html.find("Content-Security-Policy\" content=\"default-src 'none'"), std::string::npos);
  // Looks for the usual ways a page pulls something in, in upper or lower case. Even a harmless
  // href would fail here, so links cannot be added without changing this test.
  std::regex external(R"((src|href)\s*=|url\(|@import|<script|<link)", std::regex::icase);
  EXPECT_FALSE(std::regex_search(html, external));
  EXPECT_EQ(html.find("disk <1>"), std::string::npos);
  EXPECT_NE(html.find("Changed: 1 segment differs"), std::string::npos);
  EXPECT_NE(html.find(std::string("fill=\"") + stateColour(cellState::different) + "\""), std::string::npos);
  EXPECT_NE(html.find("wrong number of fields in line"), std::string::npos);
}

TEST(HtmlReport, UnchangedVerdictInPlainWords) {
  sampleRun run = verifyRun();
  for (rangeFact& r : run.ranges) {
    if (r.outcome == rangeOutcome::different) r.outcome = rangeOutcome::matched;
  }
  run.facts.different = 0;
  run.facts.unusable = 0;
  run.facts.exitCode = 0;
  EXPECT_NE(reportText<htmlReport>(run).find("Unchanged: every listed byte was read and matched"),
            std::string::npos);
}

// The sample verify run with every listed segment matching.
sampleRun matchingRun() {
  sampleRun run = verifyRun();
  for (rangeFact& r : run.ranges) {
    if (r.outcome == rangeOutcome::different) r.outcome = rangeOutcome::matched;
  }
  run.facts.different = 0;
  run.facts.unusable = 0;
  run.facts.exitCode = 0;
  return run;
}

TEST(ReportText, BytesThatNoRangeCoversAreNamedInTheVerdictNeverUnchanged) {
  struct verdictCase {
    const char* name;
    uncoveredParts uncovered;
    int64_t different;
    std::string want;
  };
  const verdictCase cases[] = {
      {"covered whole", {}, 0, "Unchanged: every listed byte was read and matched"},
      {"a tail", {1048576, 0, 0, 10485760, 1048576}, 0,
       "Every listed segment matches; 1,048,576 bytes after sector 20479 are not covered"},
      {"gaps", {4194304, 2, 4194304, 20971520, 0}, 0,
       "Every listed segment matches; 4,194,304 bytes in 2 gaps are not covered"},
      {"many gaps", {511999488, 999999, 511999488, 1023999488, 0}, 0,
       "Every listed segment matches; 511,999,488 bytes in 999,999 gaps are not covered"},
      {"a gap and a tail", {2097664, 1, 2097152, 4096, 512}, 0,
       "Every listed segment matches; 2,097,152 bytes in 1 gap and 512 bytes after sector 7 are not covered"},
      {"nothing covered", {4096, 0, 0, 0, 4096}, 0,
       "Every listed segment matches; 4,096 bytes from sector 0 on are not covered"},
      {"one byte", {1, 0, 0, 512, 1}, 0, "Every listed segment matches; 1 byte after sector 0 is not covered"},
      {"changed and a tail", {1048576, 0, 0, 10485760, 1048576}, 2,
       "Changed: 2 segments differ; 1,048,576 bytes after sector 20479 are not covered"},
  };
  for (const verdictCase& c : cases) {
    SCOPED_TRACE(c.name);
    runFacts f = matchingRun().facts;
    f.uncovered = c.uncovered;
    f.different = c.different;
    EXPECT_EQ(verdictText(f), c.want);
  }
  runFacts unusable = matchingRun().facts;
  unusable.unusable = 1;
  unusable.uncovered = {512, 1, 512, 1024, 0};
  EXPECT_EQ(verdictText(unusable),
            "Not verified: 1 line of the hash file unusable; 512 bytes in 1 gap are not covered");
  EXPECT_EQ(groupedNumber(0), "0");
  EXPECT_EQ(groupedNumber(999), "999");
  EXPECT_EQ(groupedNumber(1000), "1,000");
  EXPECT_EQ(groupedNumber(9223372036854775807), "9,223,372,036,854,775,807");
}

// The sample's last segment is not listed: the reports say so.
TEST(Reports, UncoveredBytesInEveryFormat) {
  sampleRun run = matchingRun();
  run.facts.uncovered = {2 * kMiB, 0, 0, 18 * kMiB, 2 * kMiB};
  run.facts.complete = true;
  run.facts.exitCode = 1;
  const std::string verdict = "Every listed segment matches; 2,097,152 bytes after sector 36863 are not covered";
  json j = json::parse(reportText<jsonReport>(run));
  EXPECT_EQ(j["result"]["verdict"], verdict);
  EXPECT_EQ(j["result"]["uncovered"], json({{"bytes", 2 * kMiB}, {"gaps", 0}, {"gapBytes", 0},
                                            {"tailStart", 18 * kMiB}, {"tailBytes", 2 * kMiB}, {"counted", true}}));
  std::string xml = reportText<dfxmlReport>(run);
  EXPECT_NE(xml.find(" uncovered_bytes=\"2097152\" uncovered_gaps=\"0\" uncovered_tail_bytes=\"2097152\" verdict=\""),
            std::string::npos) << xml;
  std::string html = reportText<htmlReport>(run);
  EXPECT_NE(html.find("<p class=\"verdict partial\">" + verdict + "</p>"), std::string::npos);
  EXPECT_NE(html.find(".partial{border-color:#"), std::string::npos);

  run.facts.uncovered = {};
  run.facts.complete = false;
  run.facts.exitCode = 0;
  EXPECT_NE(reportText<htmlReport>(run).find("<p class=\"verdict ok\">Unchanged"), std::string::npos);
  EXPECT_EQ(json::parse(reportText<jsonReport>(run))["result"]["uncovered"]["counted"], false);
}

// A stretch that is not covered whole says how much of it was.
TEST(HtmlReport, TooltipOfAPartlyCoveredStretchGivesItsCoveredBytes) {
  sampleRun run = matchingRun();
  run.facts.image.size = 10 * kMiB;
  run.ranges.clear();
  for (int64_t i = 0; i < 30; i++) run.ranges.push_back(byteRange(rangeOutcome::matched, 0, 512));
  std::string html = reportText<htmlReport>(run);
  EXPECT_NE(html.find("<title>not covered by the hash file: bytes 0 to 10485759 (sectors 0 to 20479), 512 of them "
                      "covered; 30 matched</title>"),
            std::string::npos) << html;
  EXPECT_EQ(html.find("<title>matched"), std::string::npos);
}

// A digest that the container stored and the image no longer gives is
// never a good verdict, in any format; one that matches or was not
// compared leaves the verdict as it was.
TEST(Reports, StoredDigestThatDiffersIsAChangedVerdictInEveryFormat) {
  struct verdictCase {
    const char* title;
    const char* command;  // verify: the sample's segments all match, unless changed
    bool changed;         // verify: one segment differs, one line is unusable
    std::vector<std::string> results;
    std::string verdict;
    bool good;
  };
  const std::string hashed = "hashed 5 MiB in segments of 2 MiB, md5";
  const std::vector<verdictCase> cases = {
      {"calc, differs", "calc", false, {"differs"}, "Changed: stored md5 differs from the image's; " + hashed, false},
      {"calc, both differ",
       "calc",
       false,
       {"differs", "differs"},
       "Changed: stored md5 and sha1 differ from the image's; " + hashed,
       false},
      {"calc, matches", "calc", false, {"matches", "not compared"}, "Hashed: 5 MiB in segments of 2 MiB, md5", true},
      {"calc, not compared", "calc", false, {"not compared"}, "Hashed: 5 MiB in segments of 2 MiB, md5", true},
      {"verify, every segment matched, differs",
       "verify",
       false,
       {"differs"},
       "Changed: stored md5 differs from the image's; every listed byte was read and matched the hash file",
       false},
      {"verify, a segment differs too",
       "verify",
       true,
       {"differs"},
       "Changed: 1 segment differs; stored md5 differs from the image's; 1 line of the hash file unusable",
       false},
      {"verify, matches", "verify", false, {"matches"}, "Unchanged: every listed byte was read and matched", true},
  };
  for (const verdictCase& c : cases) {
    SCOPED_TRACE(c.title);
    bool verify = std::string(c.command) == "verify";
    sampleRun run = verify ? verifyRun() : calcRun(5 * kMiB, 2 * kMiB);
    if (verify && !c.changed) {
      for (rangeFact& r : run.ranges) r.outcome = rangeOutcome::matched;
      run.facts.different = 0;
      run.facts.unusable = 0;
    }
    addContainer(run.facts, c.results);
    EXPECT_EQ(json::parse(reportText<jsonReport>(run))["result"]["verdict"], c.verdict);
    std::string html = reportText<htmlReport>(run);
    EXPECT_NE(html.find(std::string("<p class=\"verdict ") + (c.good ? "ok" : "bad") + "\">" + xmlText(c.verdict)),
              std::string::npos);
    EXPECT_NE(reportText<dfxmlReport>(run).find(" verdict=\"" + xmlText(c.verdict) + "\">"), std::string::npos);
  }
}

// What the container records reaches every format, escaped for it; the
// checks stand in the result.
TEST(Reports, ContainerFactsInEveryFormatEscaped) {
  sampleRun run = calcRun(3 * kMiB, 2 * kMiB);
  addContainer(run.facts, {"differs", "not compared"});
  json j = json::parse(reportText<jsonReport>(run));
  EXPECT_EQ(j["container"]["header"], json({{"caseNumber", "case <7> & \"8\""},
                                            {"examiner", "Jos\xc3\xa9 \x1b[31m"},
                                            {"notes", "seal\x01intact"},
                                            {"acquisitionDate", "2026-12-01T09:30:00"},
                                            {"setIdentifier", std::string(32, 'f')}}));
  EXPECT_EQ(j["container"]["storedDigests"]["sha1"], run.facts.container->stored[1].hex);
  ASSERT_EQ(j["result"]["storedChecks"].size(), 2u);
  EXPECT_EQ(j["result"]["storedChecks"][0]["computed"], run.facts.storedChecks[0].computed);
  EXPECT_EQ(j["result"]["storedChecks"][1],
            json({{"algorithm", "sha1"},
                  {"stored", run.facts.container->stored[1].hex},
                  {"result", "not compared"},
                  {"reason", "the whole image is digested only with -w"}}));

  std::string html = reportText<htmlReport>(run);
  EXPECT_NE(html.find("<tr><th>case number</th><td><code>case &lt;7&gt; &amp; &quot;8&quot;</code></td></tr>"),
            std::string::npos);
  EXPECT_NE(html.find("<tr><th>notes</th><td><code>seal\\x01intact</code></td></tr>"), std::string::npos);
  EXPECT_NE(html.find("<tr><th>stored sha1 check</th><td><code>not compared: the whole image is digested only "
                      "with -w</code></td></tr>"),
            std::string::npos);
  EXPECT_EQ(html.find('\x1b'), std::string::npos);
  EXPECT_EQ(html.find('\x01'), std::string::npos);

  std::string xml = reportText<dfxmlReport>(run);
  EXPECT_NE(xml.find("<q:container media=\"EWF image of 2 segment files, ev.E01 to ev.E02, 512 bytes per sector\" "
                     "case_number=\"case &lt;7&gt; &amp; &quot;8&quot;\" examiner=\"Jos\xc3\xa9 \\x1B[31m\" "
                     "notes=\"seal\\x01intact\" acquisition_date=\"2026-12-01T09:30:00\" set_identifier=\"" +
                     std::string(32, 'f') + "\"><hashdigest type=\"MD5\">"),
            std::string::npos)
      << xml;
  EXPECT_NE(xml.find("<q:stored_check algorithm=\"md5\" stored=\"" + run.facts.storedChecks[0].stored +
                     "\" computed=\"" + run.facts.storedChecks[0].computed + "\" result=\"differs\"/>"),
            std::string::npos);

  // An image read from no container has none of it.
  sampleRun plain = calcRun(3 * kMiB, 2 * kMiB);
  EXPECT_FALSE(json::parse(reportText<jsonReport>(plain)).contains("container"));
  EXPECT_FALSE(json::parse(reportText<jsonReport>(plain))["result"].contains("storedChecks"));
  EXPECT_EQ(reportText<dfxmlReport>(plain).find("q:container"), std::string::npos);
  EXPECT_EQ(reportText<htmlReport>(plain).find("container's record"), std::string::npos);
}

TEST(HtmlReport, TerabyteOfSegmentsStaysSmallAndTablesAreCapped) {
  const int64_t tib = 1024 * 1024 * kMiB;
  fakeOutput out("report.html");
  htmlReport writer(out);
  sampleRun run = verifyRun();
  run.facts.image.size = tib;
  writer.begin(run.facts);
  int64_t segments = tib / (2 * kMiB);
  // Ranges are made and handed over one at a time, without a vector of all 524288. Every hundredth
  // differs, from 0 to 524200, which makes 5243.
  for (int64_t i = 0; i < segments; i++) {
    rangeFact r = byteRange(i % 100 == 0 ? rangeOutcome::different : rangeOutcome::matched, i * 2 * kMiB, 2 * kMiB);
    r.digests = {{"md5", std::string(32, 'e')}};
    r.line = i + 1;
    writer.range(r);
  }
  writer.end(run.facts);
  EXPECT_LE(out.data().size(), 2u * 1000 * 1000);
  // Only differing ranges far exceed the table's limit, so the rows must stop at kTableRows while
  // the count in the note goes on.
  EXPECT_EQ(count(out.data(), "<tr><td class=\"n\">"), htmlReport::kTableRows);
  EXPECT_NE(out.data().find("The first 1000 of 5243 are shown"), std::string::npos);
}

// 65,536 explained ranges: the page shows the first rows and says that
// the Explained- file lists them all; the text from the evidence reads as
// the file's lines do, control characters escaped.
TEST(DfxmlReport, ExplainedRowsAreFileObjectsWithTheirByteRuns) {
  sampleRun run = verifyRun();
  run.facts.explained = {{{2048, 2055}, "1: Linux at sector 2048", "ext4", "content", "/a <b>", "12"},
                         {{2056, 2056}, "1: Linux at sector 2048", "ntfs", "metadata", "/$MFT", "0-128-1"},
                         {{0, 0}, "", "", "partition table", "", ""}};
  std::string xml = reportText<dfxmlReport>(run);
  EXPECT_NE(xml.find("  <fileobject q:kind=\"content\" q:partition=\"1: Linux at sector 2048\" q:fstype=\"ext4\">\n"
                     "    <filename>/a &lt;b&gt;</filename>\n    <inode>12</inode>\n"
                     "    <byte_runs><byte_run img_offset=\"1048576\" len=\"4096\" q:start_lba=\"2048\" "
                     "q:end_lba=\"2055\"/></byte_runs>\n  </fileobject>\n"),
            std::string::npos) << xml;
  // An inode that is no number stays ours: the schema's is one.
  EXPECT_NE(xml.find("q:fstype=\"ntfs\" q:inode=\"0-128-1\">\n    <filename>/$MFT</filename>\n    <byte_runs>"),
            std::string::npos);
  EXPECT_NE(xml.find("  <fileobject q:kind=\"partition table\">\n"
                     "    <byte_runs><byte_run img_offset=\"0\" len=\"512\""),
            std::string::npos);
  EXPECT_EQ(count(xml, "<fileobject"), 3u);
}

// A verify with a block map: the map and its SHA-256, each run of changed
// blocks in order, and the kinds of change, in every format; a map that
// found no changed block says so, and a run without a map says nothing of
// one.
TEST(Reports, TheBlockMapAndItsChangedBlocksInEveryFormat) {
  struct mapCase {
    const char* title;
    bool map;
    std::vector<sectorSpan> changed;
  };
  const mapCase cases[] = {
      {"two runs", true, {{12928, 13055}, {14336, 14591}}},
      {"one block", true, {{16256, 16383}}},
      {"none changed", true, {}},
      {"no map", false, {}},
  };
  for (const mapCase& c : cases) {
    SCOPED_TRACE(c.title);
    sampleRun run = verifyRun();
    if (c.map) addBlockMap(run.facts, c.changed);

    json j = json::parse(reportText<jsonReport>(run));
    EXPECT_EQ(j.contains("blockMap"), c.map);
    EXPECT_EQ(j["result"].contains("changedBlocks"), c.map);
    if (c.map) {
      EXPECT_EQ(j["blockMap"], json({{"path", "Blocks-disk.img.blk"}, {"sha256", std::string(64, 'b')}}));
      json spans = json::array();
      for (const sectorSpan& b : c.changed) spans.push_back({{"startLba", b.startLba}, {"endLba", b.endLba}});
      EXPECT_EQ(j["result"]["changedBlocks"], spans);
      EXPECT_EQ(j["result"]["changeKinds"], run.facts.changeKinds);
    }

    std::string xml = reportText<dfxmlReport>(run);
    EXPECT_EQ(xml.find(" block_map=\"Blocks-disk.img.blk\" block_map_sha256=\"" + std::string(64, 'b') + "\"") !=
                  std::string::npos,
              c.map);
    EXPECT_EQ(xml.find("block_map") != std::string::npos, c.map);
    EXPECT_EQ(count(xml, "<q:changed_blocks "), c.changed.size());
    size_t at = 0;
    for (const sectorSpan& b : c.changed) {
      std::string element = "    <q:changed_blocks start_lba=\"" + std::to_string(b.startLba) + "\" end_lba=\"" +
                            std::to_string(b.endLba) + "\"/>\n";
      size_t found = xml.find(element, at);
      ASSERT_NE(found, std::string::npos) << element << xml;
      at = found + element.size();  // in order
    }

    std::string page = reportText<htmlReport>(run);
    EXPECT_EQ(page.find("<h2>Changed blocks</h2>") != std::string::npos, !c.changed.empty());
    at = 0;
    for (const sectorSpan& b : c.changed) {
      std::string tableRow = "<tr><td class=\"n\">" + std::to_string(b.startLba) + "</td><td class=\"n\">" +
                             std::to_string(b.endLba) + "</td><td class=\"n\">" +
                             std::to_string((b.endLba - b.startLba + 1) * 512) + "</td></tr>\n";
      size_t found = page.find(tableRow, at);
      ASSERT_NE(found, std::string::npos) << tableRow;
      at = found + tableRow.size();
    }
    EXPECT_EQ(page.find("<tr><th>changed block ranges</th><td><code>" + std::to_string(c.changed.size()) +
                        "</code></td></tr>") != std::string::npos,
              c.map);
    EXPECT_EQ(page.find("<tr><th>block map sha256</th><td><code>" + std::string(64, 'b')) != std::string::npos, c.map);
  }
}

TEST(HtmlReport, ChangedBlocksAreCappedAndTheChangedFileListsThemAll) {
  sampleRun run = verifyRun();
  std::vector<sectorSpan> changed;
  for (int64_t i = 0; i < 1500; i++) changed.push_back({i * 256, i * 256 + 127});
  addBlockMap(run.facts, changed);
  std::string page = reportText<htmlReport>(run);
  EXPECT_NE(page.find("<tr><td class=\"n\">255744</td><td class=\"n\">255871</td>"), std::string::npos);
  EXPECT_EQ(page.find("<tr><td class=\"n\">256000</td><td class=\"n\">256127</td>"), std::string::npos);
  EXPECT_NE(page.find("The first 1000 of 1500 are shown; every one is in the Changed- file."), std::string::npos);
}

TEST(HtmlReport, ATinyChangeIsZoomedIntoUnlessTheFindingsAreTooMany) {
  // The first segments of 4 TiB differ, a column at most; one range matched the rest.
  const int64_t size = 4 * 1024 * 1024 * kMiB;
  for (int64_t changes : {int64_t{1}, static_cast<int64_t>(htmlReport::kMarks + 1)}) {
    sampleRun run = verifyRun();
    run.facts.image.size = size;
    run.ranges.clear();
    for (int64_t i = 0; i < changes; i++) {
      run.ranges.push_back(byteRange(rangeOutcome::different, i * 2 * kMiB, 2 * kMiB));
    }
    run.ranges.push_back(byteRange(rangeOutcome::matched, changes * 2 * kMiB, size - changes * 2 * kMiB));
    std::string page = reportText<htmlReport>(run);
    bool zoomed = page.find("<h3>Sectors 0 to 8191, zoomed</h3>") != std::string::npos;
    EXPECT_EQ(zoomed, changes == 1) << changes;
    EXPECT_EQ(page.find("too many to be zoomed into") != std::string::npos, changes > 1) << changes;
  }
}

TEST(HtmlReport, PartitionsAreListedUnderTheMap) {
  sampleRun run = verifyRun();
  run.facts.partitions = {{{2048, 4095}, "Linux (0x83) at sector 2048, 2048 sectors"}};
  std::string page = reportText<htmlReport>(run);
  EXPECT_NE(page.find("<tr><td>1</td><td class=\"n\">2048</td><td class=\"n\">4095</td>"
                      "<td>Linux (0x83) at sector 2048, 2048 sectors</td></tr>"),
            std::string::npos);
  EXPECT_EQ(reportText<htmlReport>(verifyRun()).find("<th>partition</th><th>first sector</th>"), std::string::npos);
}

TEST(HtmlReport, ExplainedRangesAreCappedAndShownAsTheExplainedFileWritesThem) {
  sampleRun run = verifyRun();
  const std::string part = "=HYPERLINK(\"x\")\x1b[2J at sector 2048, 8192 sectors";
  run.facts.explained.push_back({{2048, 2048}, part, "ext4", "content", "/a\rb", "21"});
  run.facts.explained.push_back({{2049, 2049}, part, "ext4", "content", "/ab", "22"});
  run.facts.explained.push_back({{2050, 2050}, part, "ext4", "content", "/t\tx\\\xff", "23"});
  for (int64_t i = 3; i < 65536; i++) {
    run.facts.explained.push_back({{2048 + i, 2048 + i}, part, "ext4", "content", "/dir/file-" + std::to_string(i),
                                   std::to_string(i + 100)});
  }
  std::string page = reportText<htmlReport>(run);
  EXPECT_LE(page.size(), 400u * 1000);
  std::string shown = "<td>=HYPERLINK(&quot;x&quot;)\\x1B[2J at sector 2048, 8192 sectors</td>";
  EXPECT_EQ(count(page, shown), htmlReport::kTableRows);
  EXPECT_NE(page.find("The first 1000 of 65536 are shown; every one is in the Explained- file."), std::string::npos);
  EXPECT_NE(page.find("<td>content</td><td>/a\\rb</td><td>21</td>"), std::string::npos);
  EXPECT_NE(page.find("<td>content</td><td>/ab</td><td>22</td>"), std::string::npos);
  EXPECT_NE(page.find("<td>content</td><td>/t\\tx\\\\\\xFF</td><td>23</td>"), std::string::npos);
  EXPECT_NE(page.find("/dir/file-999<"), std::string::npos);
  EXPECT_EQ(page.find("/dir/file-1000<"), std::string::npos);
  for (char c : page) EXPECT_TRUE(static_cast<unsigned char>(c) >= 0x20 || c == '\n');
}

TEST(ReportWriters, AFailedWriteIsReportedAtTheEnd) {
  sampleRun run = calcRun(8 * kMiB, 512);
  for (reportFormat format :
       {reportFormat::dfxml, reportFormat::json, reportFormat::html, reportFormat::caseJsonld}) {
    fakeOutput out("report");
    out.failAt(1000, "write report: No space left on device");
    std::unique_ptr<reportWriter> writer = makeReportWriter(format, out);
    writeReport(*writer, run);
    EXPECT_EQ(writer->error(), "write report: No space left on device");
  }
}

}  // namespace

namespace {

// Bytes that cannot stand in the text become a visible \x and two upper-case hex digits, while
// backslashes already in the input stay as they are. The literal with the Polish letters is split
// before each d, since d is a hex digit and would otherwise join the escape in front of it.
TEST(XmlText, KeepsWhatXmlHoldsAndEscapesTheRest) {
  struct row {
    std::string in, want;
  } rows[] = {{"C:\\cases\\disk.img", "C:\\cases\\disk.img"},
              {"a<b>&\"c\"'", "a&lt;b&gt;&amp;&quot;c&quot;&apos;"},
              {"\xc5\x81\xc3\xb3""d\xc5\xba", "\xc5\x81\xc3\xb3""d\xc5\xba"},
              {std::string("x\x01y\x7f", 4), "x\\x01y\\x7F"},
              {"bad\xff", "bad\\xFF"},
              {"tab\tline\n", "tab\tline\n"}};
  for (const row& r : rows) EXPECT_EQ(xmlText(r.in), r.want) << r.in;
}

}  // namespace
