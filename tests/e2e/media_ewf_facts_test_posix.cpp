// What an EWF image says of its acquisition, from the command line: a
// segment file of another acquisition is refused before anything is read,
// naming it; a stored digest that differs from the image's (ewfverify's
// FAILURE) is a Changed verdict in every report and the case log; the
// header values reach the log and the reports escaped, never the console;
// and a run without -w says that the stored digest was not compared.
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "e2e/run_util.h"
#include "testing/ewf_writer.h"
#include "testing/sample_digests.h"
#include "testing/text_lines.h"

namespace {

using json = nlohmann::json;
constexpr int64_t MiB = 1024 * 1024;
const std::string kSource = QUARNEL_SOURCE_DIR;

void sh(const runDir& dir, const std::string& command) {
  runResult r = dir.runProgram("/bin/sh", {"sh", "-c", command});
  ASSERT_EQ(r.code, 0) << command << "\n" << r.out << r.err;
}

// Two disks that differ in one byte, inside the fourth of the segment files
// of 1 MiB that an uncompressed acquisition cuts them into.
constexpr int64_t kChangedByte = 3 * MiB + MiB / 2;

std::string diskA() { return sampleBytes(5 * MiB); }

std::string diskB() {
  std::string b = diskA();
  b[kChangedByte] = static_cast<char>(b[kChangedByte] ^ 0x20);
  return b;
}

// The segment files that ewfacquire made in a/ and b/ differ in the fourth
// (the byte) and the last (its stored MD5) only: the one changed byte lies
// in ev.E04. Checked, since the test depends on it.
void expectOnlyTheFourthDiffers(const runDir& dir) {
  for (const char* name : {"ev.E02", "ev.E03", "ev.E05"}) {
    EXPECT_TRUE(dir.read(std::string("a/") + name) == dir.read(std::string("b/") + name)) << name;
  }
  EXPECT_FALSE(dir.read("a/ev.E04") == dir.read("b/ev.E04"));
}

// Acquisition a/ with b/'s fourth segment file in its place, in mixed/.
void mixFourth(const runDir& dir) {
  sh(dir, "mkdir -p mixed && cp a/ev.E0* mixed/ && cp b/ev.E04 mixed/ev.E04");
}

struct mixedSet {
  const char* title;
  // Makes a/ and b/ from disk-a.raw and disk-b.raw.
  std::function<void(const runDir&)> make;
  std::string reason;  // libewf's
};

TEST(EwfFacts, SegmentFileOfAnotherAcquisitionIsRefusedBeforeReading) {
  const std::vector<mixedSet> sets = {
      {"set identifiers written by libewf, disks that differ in one byte",
       [](const runDir& dir) {
         for (char side : {'a', 'b'}) {
           ewfWrite w;
           w.target = dir.absolute(std::string(1, side) + "/ev");
           w.bytes = side == 'a' ? diskA() : diskB();
           w.setIdentifier = std::vector<uint8_t>(16, side == 'a' ? 0x11 : 0x22);
           w.storedMd5 = std::vector<uint8_t>(16, 0x33);
           ASSERT_EQ(writeEwf(w), "");
         }
       },
       "GUID does not match"},
      {"ewfacquire, the second disk a larger one",
       [](const runDir& dir) {
         dir.write("disk-c.raw", diskA() + sampleBytes(MiB, 2));
         sh(dir, "cd a && ewfacquire -u -q -c none -S 1MiB -t ev ../disk-a.raw >/dev/null");
         sh(dir, "cd b && ewfacquire -u -q -c none -S 1MiB -t ev ../disk-c.raw >/dev/null");
         EXPECT_FALSE(dir.read("a/ev.E04") == dir.read("b/ev.E04"));
       },
       "number of chunks does not match"},
  };
  for (const mixedSet& set : sets) {
    SCOPED_TRACE(set.title);
    runDir dir;
    dir.write("disk-a.raw", diskA());
    dir.write("disk-b.raw", diskB());
    sh(dir, "mkdir a b");
    set.make(dir);
    mixFourth(dir);
    dir.write("mixed/h.csv", expectedHashFile("md5", diskA(), 2 * MiB));
    std::string line = "./quarnel: error: cannot read mixed/ev.E01 as a disk: segment file mixed/ev.E04 is not of "
                       "the acquisition of mixed/ev.E01: " + set.reason + "\n";
    const std::vector<std::vector<std::string>> commands = {
        {"calc", "-m", "mixed/ev.E01", "md5", "-s", "2M"},
        {"calc", "-m", "mixed/ev.E01", "md5", "-s", "2M", "-w"},
        {"verify", "-m", "mixed/ev.E01", "mixed/h.csv"},
        {"verify", "-m", "mixed/ev.E01", "mixed/h.csv", "-w"},
    };
    for (const std::vector<std::string>& args : commands) {
      SCOPED_TRACE(args[0] + (args.back() == "-w" ? " -w" : ""));
      runResult r = dir.run(args);
      EXPECT_EQ(r.code, 255);
      EXPECT_EQ(r.out, line);
      EXPECT_FALSE(dir.exists("Hashes-ev.E01-md5.csv.partial"));
      EXPECT_FALSE(dir.exists("Hashes-ev.E01-md5.csv"));
      EXPECT_FALSE(dir.exists("Diffs-h.csv"));
    }
    // The acquisition as made opens.
    EXPECT_EQ(dir.run({"calc", "-m", "a/ev.E01", "md5", "-s", "2M"}).code, 0);
  }
}

// The value after "key:" and tabs in a tool's report.
std::string toolValue(const std::string& text, const std::string& key) {
  for (const std::string& line : linesOf(text)) {
    size_t at = line.find(key + ":");
    if (at == std::string::npos) continue;
    size_t value = line.find_first_not_of("\t ", at + key.size() + 1);
    return value == std::string::npos ? "" : line.substr(value);
  }
  return "<none>";
}

void expectValidReports(const runDir& dir, const std::string& json, const std::string& xml) {
  runResult j = dir.runProgram("/usr/bin/python3", {"python3", kSource + "/tests/reports/check_json_schema.py",
                                                    kSource + "/doc/report.schema.json", json});
  EXPECT_EQ(j.code, 0) << j.out << j.err;
  runResult x = dir.runProgram("/usr/bin/xmllint", {"xmllint", "--noout", "--nonet", "--schema",
                                                    kSource + "/tests/reports/dfxml-schema/dfxml.xsd", xml});
  EXPECT_EQ(x.code, 0) << x.err;
}

// ewfacquire writes no set identifier here: a fourth segment file of the
// other disk's acquisition fits the set, and only the digest of every byte
// finds it. ewfverify says FAILURE; so does every record of the run.
TEST(EwfFacts, StoredDigestThatDiffersIsNeverAGoodVerdict) {
  runDir dir;
  dir.write("disk-a.raw", diskA());
  dir.write("disk-b.raw", diskB());
  sh(dir, "mkdir a b && cd a && ewfacquire -u -q -c none -S 1MiB -t ev ../disk-a.raw >/dev/null");
  sh(dir, "cd b && ewfacquire -u -q -c none -S 1MiB -t ev ../disk-b.raw >/dev/null");
  expectOnlyTheFourthDiffers(dir);
  mixFourth(dir);
  runResult oracle = dir.runProgram("/usr/bin/ewfverify", {"ewfverify", "-q", "mixed/ev.E01"});
  ASSERT_NE(oracle.code, 0);
  ASSERT_TRUE(hasLine(oracle.out, "ewfverify: FAILURE")) << oracle.out;
  std::string stored = hexDigest("md5", diskA());
  std::string computed = hexDigest("md5", diskB());

  runResult r = dir.run({"calc", "-m", "mixed/ev.E01", "md5", "-s", "2M", "-w", "-l", "case.log", "-r", "c.json",
                         "-r", "c.html", "-r", "c.xml"});
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_TRUE(r.out.ends_with("\nWhole image md5: " + computed + "\nstored md5 differs: stored " + stored +
                              ", computed " + computed + "\n"))
      << r.out;
  std::string log = dir.read("case.log");
  EXPECT_TRUE(hasLine(log, "stored md5: " + stored)) << log;
  EXPECT_TRUE(hasLine(log, "stored md5 check: differs")) << log;

  json j = json::parse(dir.read("c.json"));
  EXPECT_EQ(j["container"]["storedDigests"], json({{"md5", stored}}));
  EXPECT_EQ(j["result"]["storedChecks"],
            json::array({{{"algorithm", "md5"}, {"stored", stored}, {"computed", computed}, {"result", "differs"}}}));
  EXPECT_EQ(j["result"]["verdict"],
            "Changed: stored md5 differs from the image's; hashed 5 MiB in segments of 2 MiB, md5");
  std::string html = dir.read("c.html");
  EXPECT_NE(html.find("<p class=\"verdict bad\">Changed: stored md5 differs"), std::string::npos);
  EXPECT_NE(html.find("<tr><th>stored md5</th><td><code>" + stored + "</code></td></tr>"), std::string::npos);
  EXPECT_NE(html.find("<tr><th>stored md5 check</th><td><code>differs: the image&apos;s is " + computed +
                      "</code></td></tr>"),
            std::string::npos);
  std::string xml = dir.read("c.xml");
  EXPECT_NE(xml.find("<hashdigest type=\"MD5\">" + stored + "</hashdigest></q:container>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<q:stored_check algorithm=\"md5\" stored=\"" + stored + "\" computed=\"" + computed +
                     "\" result=\"differs\"/>"),
            std::string::npos)
      << xml;
  EXPECT_NE(xml.find(" verdict=\"Changed: stored md5 differs"), std::string::npos) << xml;
  expectValidReports(dir, "c.json", "c.xml");

  // The segments match a hash file of the same bytes; the container's
  // record still does not.
  dir.write("h.csv", expectedHashFile("md5", diskB(), 2 * MiB));
  runResult v = dir.run({"verify", "-m", "mixed/ev.E01", "h.csv", "-w", "-r", "v.json", "-r", "v.html", "-r", "v.xml"});
  EXPECT_EQ(v.code, 0) << v.out << v.err;
  json vj = json::parse(dir.read("v.json"));
  EXPECT_EQ(vj["result"]["verdict"],
            "Changed: stored md5 differs from the image's; every listed byte was read and matched the hash file");
  EXPECT_NE(dir.read("v.html").find("<p class=\"verdict bad\">"), std::string::npos);
  EXPECT_NE(dir.read("v.xml").find(" result=\"differs\"/>"), std::string::npos);
  expectValidReports(dir, "v.json", "v.xml");
}

// Header values as ewfacquire writes what the examiner typed: markup, a
// terminal's escape and a control character among them.
TEST(EwfFacts, HeaderValuesReachTheLogAndEveryReportEscaped) {
  runDir dir;
  dir.write("disk.raw", diskA());
  sh(dir, "ewfacquire -u -q -c fast -S 2MiB -C 'case <7> & \"8\"' -D 'the suspect'\"'\"'s laptop' -E ev-42 "
          "-e \"$(printf 'Jos\\303\\251 \\033[31m')\" -N \"$(printf 'seal\\001intact')\" -t ev disk.raw >/dev/null");
  runResult info = dir.runProgram("/usr/bin/ewfinfo", {"ewfinfo", "-d", "iso8601", "ev.E01"});
  ASSERT_EQ(info.code, 0) << info.err;
  std::string date = toolValue(info.out, "Acquisition date");
  ASSERT_EQ(date.size(), 19u) << info.out;

  runResult r = dir.run({"calc", "-m", "ev.E01", "md5", "-s", "2M", "-l", "case.log", "-r", "c.json", "-r",
                         "c.html", "-r", "c.xml"});
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  std::string md5 = hexDigest("md5", diskA());
  // After the summary, which is as ever.
  EXPECT_TRUE(r.out.ends_with("\nSegment hashes calculated. \nInput file: ev.E01. Output file(s): "
                              "Hashes-ev.E01-md5.csv\nstored md5 not compared: the whole image is digested only "
                              "with -w\n"))
      << r.out;
  EXPECT_EQ(r.out.find("Jos"), std::string::npos) << "header values stay off the console";

  std::string log = dir.read("case.log");
  for (const char* line : {"container case number: case <7> & \"8\"", "container evidence number: ev-42",
                           "container examiner: Jos\xc3\xa9 \\x1B[31m", "container description: the suspect's laptop",
                           "container notes: seal\\x01intact",
                           "stored md5 check: not compared: the whole image is digested only with -w"}) {
    EXPECT_TRUE(hasLine(log, line)) << line << "\n" << log;
  }
  EXPECT_TRUE(hasLine(log, "container acquisition date: " + date)) << log;
  EXPECT_TRUE(hasLine(log, "stored md5: " + md5)) << log;

  json j = json::parse(dir.read("c.json"));
  EXPECT_EQ(j["container"]["header"], json({{"caseNumber", "case <7> & \"8\""},
                                            {"evidenceNumber", "ev-42"},
                                            {"examiner", "Jos\xc3\xa9 \x1b[31m"},
                                            {"description", "the suspect's laptop"},
                                            {"notes", "seal\x01intact"},
                                            {"acquisitionDate", date}}));
  EXPECT_EQ(j["result"]["storedChecks"],
            json::array({{{"algorithm", "md5"},
                          {"stored", md5},
                          {"result", "not compared"},
                          {"reason", "the whole image is digested only with -w"}}}));
  EXPECT_EQ(j["result"]["verdict"], "Hashed: 5 MiB in segments of 2 MiB, md5");

  std::string html = dir.read("c.html");
  EXPECT_NE(html.find("<tr><th>case number</th><td><code>case &lt;7&gt; &amp; &quot;8&quot;</code></td></tr>"),
            std::string::npos);
  EXPECT_NE(html.find("<tr><th>examiner</th><td><code>Jos\xc3\xa9 \\x1B[31m</code></td></tr>"), std::string::npos);
  EXPECT_NE(html.find("<tr><th>acquisition date</th><td><code>" + date + "</code></td></tr>"), std::string::npos);
  EXPECT_EQ(html.find("case <7>"), std::string::npos);
  EXPECT_EQ(html.find('\x1b'), std::string::npos);
  EXPECT_NE(html.find("<p class=\"verdict ok\">"), std::string::npos);

  std::string xml = dir.read("c.xml");
  EXPECT_NE(
      xml.find(" case_number=\"case &lt;7&gt; &amp; &quot;8&quot;\" evidence_number=\"ev-42\" examiner=\"Jos\xc3\xa9 "
               "\\x1B[31m\" description=\"the suspect&apos;s laptop\" notes=\"seal\\x01intact\" acquisition_date=\"" +
               date + "\">"),
      std::string::npos)
      << xml;
  EXPECT_NE(xml.find("result=\"not compared\" reason=\"the whole image is digested only with -w\"/>"),
            std::string::npos);
  expectValidReports(dir, "c.json", "c.xml");

  // verify without -w says so too; with -w and another algorithm the
  // digest stored is still not the one computed.
  dir.write("h.csv", expectedHashFile("md5", diskA(), 2 * MiB));
  runResult v = dir.run({"verify", "-m", "ev.E01", "h.csv"});
  EXPECT_EQ(v.code, 0) << v.out;
  EXPECT_TRUE(v.out.ends_with("Number of different segments: 0. \nstored md5 not compared: the whole image is "
                              "digested only with -w\n"))
      << v.out;
  runResult sha = dir.run({"calc", "-m", "ev.E01", "sha1", "-s", "2M", "-w"});
  EXPECT_EQ(sha.code, 0) << sha.out;
  EXPECT_TRUE(sha.out.ends_with("\nWhole image sha1: " + hexDigest("sha1", diskA()) +
                                "\nstored md5 not compared: no whole-image md5 was computed\n"))
      << sha.out;
}

}  // namespace
