// --report from the command line: the JSON report read back as a script
// would, its digests against the hash files and its ranges against the diff
// file; the DFXML and HTML of the same runs; the refusals.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "e2e/run_util.h"
#include "testing/sample_digests.h"
#include "testing/text_lines.h"

namespace {

using json = nlohmann::json;
constexpr int64_t MiB = 1024 * 1024;

// The lines of a file the program wrote, without their CR LF.
std::vector<std::string> crlfLines(const std::string& text) {
  std::vector<std::string> lines = linesOf(text);
  for (std::string& line : lines) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
  }
  return lines;
}

// The three fields of every line of a hash file or two of a diff file.
std::vector<std::vector<std::string>> csvLines(const std::string& text) {
  std::vector<std::vector<std::string>> lines;
  for (const std::string& line : crlfLines(text)) {
    std::vector<std::string> fields;
    size_t from = 0;
    // Splits at every comma, with no regard for quotes. The text after the last comma is added
    // below the loop, so "00,0,0" gives three fields and a line without a comma gives one.
    for (size_t comma; (comma = line.find(',', from)) != std::string::npos; from = comma + 1) {
      fields.push_back(line.substr(from, comma - from));
    }
    fields.push_back(line.substr(from));
    lines.push_back(fields);
  }
  return lines;
}

class Report : public ::testing::Test {
 protected:
  // With -s 2M this image makes three segments: two of 2 MiB and a short last one of 1 MiB + 700
  // bytes, which does not end on a 512-byte boundary.
  void SetUp() override {
    data_ = sampleBytes(5 * MiB + 700);
    dir_.write("img.dd", data_);
  }
  runDir dir_;
  std::string data_;
};

TEST_F(Report, CalcJsonHoldsTheDigestsOfTheHashFiles) {
  // Both spellings of the option, given three times: one run writes all three formats.
  runResult r = dir_.run({"calc", "img.dd", "md5", "sha1", "-s", "2M", "-r", "run.json", "--report=run.xml",
                          "-r", "run.html"});
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  json j = json::parse(dir_.read("run.json"));
  auto md5 = csvLines(dir_.read("Hashes-img.dd-md5.csv"));
  auto sha1 = csvLines(dir_.read("Hashes-img.dd-sha1.csv"));
  // Stops the test on a mismatch, because the loop indexes ranges and md5 with the same i.
  ASSERT_EQ(j["ranges"].size(), md5.size());
  for (size_t i = 0; i < md5.size(); i++) {
    const json& range = j["ranges"][i];
    EXPECT_EQ(range["outcome"], "hashed");
    EXPECT_EQ(range["digests"]["md5"], md5[i][0]);
    EXPECT_EQ(range["digests"]["sha1"], sha1[i][0]);
    // A number in the report but text in the hash file: compared as text, so padding in the file
    // would fail too.
    EXPECT_EQ(std::to_string(range["startLba"].get<int64_t>()), md5[i][1]);
    EXPECT_EQ(std::to_string(range["endLba"].get<int64_t>()), md5[i][2]);
  }
  EXPECT_EQ(j["ranges"][2]["length"], 1 * MiB + 700);
  EXPECT_EQ(j["image"]["size"], data_.size());
  EXPECT_EQ(j["result"]["exitCode"], 0);
  // One hash file for each of the two algorithms; the three reports are not counted as outputs.
  EXPECT_EQ(j["result"]["outputs"].size(), 2u);
  EXPECT_TRUE(dir_.exists("run.xml"));
  EXPECT_NE(dir_.read("run.html").find("Hashed: 5"), std::string::npos);
  EXPECT_FALSE(dir_.exists("run.json.partial"));
}

TEST_F(Report, VerifyJsonRangesAreTheDiffFilesLines) {
  ASSERT_EQ(dir_.run({"calc", "img.dd", "md5", "-s", "2M"}).code, 0);
  std::string hashes = dir_.read("Hashes-img.dd-md5.csv");
  // abc is no md5 digest, so this fourth line cannot be compared with the image and comes back as
  // the unusable range.
  dir_.write("Hashes-img.dd-md5.csv", hashes + "abc,0,0\r\n");
  // 3 MiB lies inside the second segment (2 MiB to 4 MiB), so that one alone differs.
  dir_.patch("img.dd", 3 * MiB, "x");
  runResult r = dir_.run({"verify", "img.dd", "Hashes-img.dd-md5.csv", "-r", "v.json", "-r", "v.html"});
  // The unusable line decides the exit code: 2, although a segment differs as well.
  ASSERT_EQ(r.code, 2) << r.out << r.err;
  json j = json::parse(dir_.read("v.json"));
  std::vector<std::string> reported;
  for (const json& range : j["ranges"]) {
    // Rebuilds the diff file's lines from the report: start and end for a different range, the
    // quoted reason for an unusable one, nothing for a match. Comparing the whole lists below also
    // checks their order and that neither has an extra line.
    if (range["outcome"] == "different") {
      reported.push_back(std::to_string(range["startLba"].get<int64_t>()) + "," +
                         std::to_string(range["endLba"].get<int64_t>()));
    }
    if (range["outcome"] == "unusable") reported.push_back("\"" + range["reason"].get<std::string>() + "\"");
  }
  std::string diffName = "Diffs-Hashes-img.dd-md5.csv";
  EXPECT_EQ(reported, crlfLines(dir_.read(diffName)));
  EXPECT_EQ(j["result"]["exitCode"], 2);
  EXPECT_EQ(j["result"]["counts"]["different"], 1);
  EXPECT_EQ(j["result"]["counts"]["unusable"], 1);
  EXPECT_EQ(j["ranges"][3]["line"], 4);
  EXPECT_NE(dir_.read("v.html").find("Changed: 1 segment differs"), std::string::npos);
}

TEST_F(Report, RefusedBeforeAnythingIsRead) {
  dir_.write("disk.json", data_);
  dir_.write("h.csv", "00,0,0\r\n");
  struct refusal {
    std::vector<std::string> args;
    std::string message;
  } refusals[] = {
      {{"calc", "img.dd", "md5", "-r", "run.txt"},
       "./quarnel: error: unknown report format for run.txt: use .xml, .dfxml, .json, .html or .jsonld\n"},
      {{"calc", "disk.json", "md5", "-r", "./disk.json"},
       "./quarnel: error: report file ./disk.json is the input file itself, refusing to overwrite it.\n"},
      {{"verify", "img.dd", "h.csv", "-l", "case.json", "-r", "case.json"},
       "./quarnel: error: log file case.json is also case.json, refusing to append to it.\n"},
      // Named as given, not by the partial names made from them.
      {{"verify", "img.dd", "h.csv", "-r", "same.json", "-r", "same.json"},
       "./quarnel: error: report file same.json is also same.json, refusing to overwrite it.\n"},
      {{"calc", "img.dd", "md5", "-r", "same.json", "-r", "./same.json"},
       "./quarnel: error: report file ./same.json is also same.json, refusing to overwrite it.\n"},
  };
  for (const refusal& c : refusals) {
    runResult r = dir_.run(c.args);
    EXPECT_EQ(r.code, 255) << testing::PrintToString(c.args);
    EXPECT_EQ(r.out, c.message);
    EXPECT_EQ(dir_.entries(), (std::vector<std::string>{"disk.json", "h.csv", "img.dd"}))
        << testing::PrintToString(c.args);
  }
  runResult missing = dir_.run({"calc", "img.dd", "md5", "-r", "missing/run.json"});
  EXPECT_EQ(missing.code, 255);
  EXPECT_NE(missing.out.find("missing/run.json"), std::string::npos) << missing.out;
}

}  // namespace
