// The reports against the published schemas, with the field's own tools:
// xmllint for DFXML, Python's jsonschema for doc/report.schema.json, rdflib
// for the CASE/UCO graph.
#include <gtest/gtest.h>

#include <cstdlib>

#include "reports/case_report.h"
#include "reports/dfxml_report.h"
#include "reports/json_report.h"
#include "reports/sample_run.h"
#include "testing/fake_output.h"
#include "testing/scratch_dir.h"

namespace {

constexpr int64_t kMiB = 1024 * 1024;
const std::string kSource = QUARNEL_SOURCE_DIR;

template <typename writerType>
std::string writeFile(const scratchDir& dir, const std::string& name, const sampleRun& run) {
  // The report is built in memory and goes to disk once complete, because the tools need a file to
  // read.
  fakeOutput out(name);
  writerType writer(out);
  writeReport(writer, run);
  return dir.write(name, out.data());
}

// The exit code of a shell command, its output kept in log for the failure message.
int shell(const std::string& command, const scratchDir& dir, std::string* log) {
  // Both output streams go to tool.log, which each call overwrites, so log holds the messages of
  // this command only.
  int status = std::system((command + " >" + dir.absolute("tool.log") + " 2>&1").c_str());
  *log = dir.read("tool.log");
  // A command ended by a signal has no exit code; -1 keeps it from passing as 0. A tool that is
  // not installed gives the shell's 127, which fails the test too.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<sampleRun> runs() {
  sampleRun failed = calcRun(3 * kMiB, 2 * kMiB);
  failed.facts.failed = true;
  failed.facts.error = "interrupted (incomplete hash files kept: Hashes-x-md5.csv.partial)";
  failed.facts.exitCode = 255;
  failed.facts.unreadable = {{7, 9}};
  failed.facts.words.push_back(std::string("\x01\x7f\xfe"));
  sampleRun whole = calcRun(5 * kMiB + 100, 2 * kMiB, true);
  whole.facts.wholes = {{"md5", std::string(32, '1')}, {"sha1", std::string(40, '2')}};
  sampleRun ewf = calcRun(3 * kMiB, 2 * kMiB, true);
  ewf.facts.wholes = {{"md5", std::string(32, '1')}};
  addContainer(ewf.facts, {"differs", "not compared"});
  sampleRun ewfVerify = verifyRun();
  addContainer(ewfVerify.facts, {"matches"});
  sampleRun explained = verifyRun();
  explained.facts.explained = {{{2048, 2055}, "1: Linux <83> at sector 2048", "ext4", "content", "/a\x01 & b", "12"},
                               {{2056, 2056}, "2: NTFS", "ntfs", "metadata", "/$MFT", "0-128-1"},
                               {{0, 0}, "", "", "partition table", "", ""}};
  sampleRun blocks = verifyRun();
  addBlockMap(blocks.facts, {{12928, 13055}, {14336, 14591}});
  blocks.facts.explained = {{{12928, 13055}, "1: Linux at sector 2048", "ext4", "structure", "superblock", ""}};
  sampleRun noneChanged = verifyRun();
  addBlockMap(noneChanged.facts, {});
  return {whole, verifyRun(), failed, ewf, ewfVerify, explained, blocks, noneChanged};
}

TEST(ReportValidation, DfxmlIsValidAgainstTheSchema) {
  scratchDir dir;
  std::string schema = kSource + "/tests/reports/dfxml-schema/dfxml.xsd";
  int i = 0;
  for (const sampleRun& run : runs()) {
    std::string path = writeFile<dfxmlReport>(dir, "r" + std::to_string(i++) + ".xml", run);
    std::string log;
    // --nonet keeps xmllint off the network, so whatever the schema imports must be found locally.
    EXPECT_EQ(shell("xmllint --noout --nonet --schema '" + schema + "' '" + path + "'", dir, &log), 0) << log;
  }
}

TEST(ReportValidation, JsonIsValidAgainstDocSchema) {
  scratchDir dir;
  std::string check = kSource + "/tests/reports/check_json_schema.py";
  std::string schema = kSource + "/doc/report.schema.json";
  int i = 0;
  for (const sampleRun& run : runs()) {
    std::string path = writeFile<jsonReport>(dir, "r" + std::to_string(i++) + ".json", run);
    std::string log;
    EXPECT_EQ(shell("/usr/bin/python3 '" + check + "' '" + schema + "' '" + path + "'", dir, &log), 0) << log;
  }
}

// Every sample, the failed run's bytes that are no UTF-8 and the container's
// header text included, is RDF that describes each node once.
TEST(ReportValidation, CaseGraphParsesAsJsonLd) {
  scratchDir dir;
  std::string check = kSource + "/tests/reports/check_case_report.py";
  int i = 0;
  for (const sampleRun& run : runs()) {
    std::string path = writeFile<caseReport>(dir, "r" + std::to_string(i++) + ".jsonld", run);
    std::string log;
    int code = shell("/usr/bin/python3 '" + check + "' '" + path + "'", dir, &log);
    if (code == 77) GTEST_SKIP() << log;
    EXPECT_EQ(code, 0) << log;
  }
}

}  // namespace
