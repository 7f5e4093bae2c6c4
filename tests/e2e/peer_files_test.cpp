// verify and compare over hand-made files in the shapes other tools write
// (md5deep, dcfldd, DFXML), on every platform: the same verdicts in the
// Windows build, and its refusal of DFXML.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "e2e/run_util.h"
#include "testing/sample_digests.h"

namespace {

// 3 MiB and 300 bytes, in pieces of 1,000,000 bytes: every piece but the
// first starts inside a sector.
constexpr size_t kImageSize = 3 * 1024 * 1024 + 300;
constexpr size_t kPiece = 1000000;

std::string pieceOf(const std::string& image, size_t i) { return image.substr(i * kPiece, kPiece); }

size_t pieces() { return (kImageSize + kPiece - 1) / kPiece; }

std::string md5deepList(const std::string& image) {
  std::string s;
  for (size_t i = 0; i < pieces(); i++) {
    size_t end = std::min(kImageSize, (i + 1) * kPiece) - 1;
    s += hexDigest("md5", pieceOf(image, i)) + "  C:\\cases\\img.dd offset " + std::to_string(i * kPiece) + "-" +
         std::to_string(end) + "\r\n";
  }
  return s;
}

std::string dcflddLog(const std::string& image) {
  std::string s;
  for (size_t i = 0; i < pieces(); i++) {
    size_t end = std::min(kImageSize, (i + 1) * kPiece);
    s += std::to_string(i * kPiece) + " - " + std::to_string(end) + ": " + hexDigest("md5", pieceOf(image, i)) +
         "\n" + std::to_string(i * kPiece) + " - " + std::to_string(end) + ": " +
         hexDigest("sha1", pieceOf(image, i)) + "\n";
  }
  return s + "\nTotal (md5): " + hexDigest("md5", image) + "\n\nTotal (sha1): " + hexDigest("sha1", image) + "\n";
}

class PeerFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    image_ = sampleBytes(kImageSize);
    dir_.write("img.dd", image_);
    dir_.write("md5d.txt", md5deepList(image_));
    dir_.write("h.log", dcflddLog(image_));
  }
  void changeByte(size_t at) {
    std::string data = image_;
    data[at] = static_cast<char>(data[at] ^ 0x5a);
    dir_.write("img.dd", data);
  }
  std::string image_;
  runDir dir_;
};

TEST_F(PeerFiles, PiecesOffTheSectorGridAreVerifiedByTheirBytes) {
  const std::string same = "Segment hashes verified. \nInput data file: img.dd. Input hashes file: md5d.txt. "
                           "\nNumber of different segments: 0. \n";
  runResult r = dir_.run({"verify", "-q", "img.dd", "md5d.txt"});
  EXPECT_EQ(r.out, same);
  EXPECT_EQ(r.code, 0);
  // Byte 2,500,000 is in the third piece, bytes 2000000-2999999.
  changeByte(2500000);
  r = dir_.run({"verify", "-q", "-r", "run.json", "img.dd", "md5d.txt"});
  EXPECT_EQ(r.code, 1) << r.out;
  EXPECT_EQ(dir_.read("Diffs-md5d.csv"), "3906,5859\r\n");
  // The report gives the piece's own bytes beside the sectors it touches.
  nlohmann::json range = nlohmann::json::parse(dir_.read("run.json"))["ranges"][2];
  EXPECT_EQ(range["outcome"], "different");
  EXPECT_EQ(range["offset"], 2000000);
  EXPECT_EQ(range["length"], 1000000);
  EXPECT_EQ(range["startLba"], 3906);
  EXPECT_EQ(range["endLba"], 5859);
}

TEST_F(PeerFiles, DcflddsTotalIsTheWholeImageCheck) {
  runResult r = dir_.run({"verify", "-q", "-w", "--algorithm", "md5", "img.dd", "h.log"});
  EXPECT_EQ(r.out, "Segment hashes verified. \nInput data file: img.dd. Input hashes file: h.log. \nNumber of "
                   "different segments: 0. \nWhole image md5: " + hexDigest("md5", image_) +
                       "\nlisted md5 matches\n");
  EXPECT_EQ(r.code, 0);
}

TEST_F(PeerFiles, AnAlgorithmTheFileDoesNotListIsRefused) {
  ASSERT_EQ(dir_.run({"calc", "-q", "-s", "2M", "img.dd", "md5"}).code, 0);
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"h.log", "the hash file lists no sha256 digests (it lists md5, sha1)"},
      {"Hashes-img.dd-md5.csv", "the hash file lists no sha256 digests (it lists md5)"},
  };
  for (const auto& [file, why] : cases) {
    runResult r = dir_.run({"verify", "-q", "--algorithm", "SHA256", "img.dd", file});
    EXPECT_EQ(r.out, "./quarnel: error: " + why + "\n") << file;
    EXPECT_EQ(r.code, 255) << file;
  }
}

TEST_F(PeerFiles, CompareSetsTwoToolsFilesAgainstEachOther) {
  runResult r = dir_.run({"compare", "md5d.txt", "h.log"});
  EXPECT_EQ(r.out, "Hash files compared. \nHash files: md5d.txt and h.log. Algorithm: md5. \nRanges alike: 4. "
                   "Different ranges: 0. Ranges only in md5d.txt: 0. Ranges only in h.log: 0. Stretches cut "
                   "differently: 0. \n");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(dir_.read("Diffs-md5d-vs-h.csv"), "");
}

TEST_F(PeerFiles, DfxmlIsReadWhereTheBuildHasAnXmlLibrary) {
  std::string xml = "<?xml version='1.0'?>\n<dfxml><fileobject><filename>img.dd</filename>\n";
  for (size_t i = 0; i < pieces(); i++)
    xml += "<byte_run file_offset='" + std::to_string(i * kPiece) + "' len='" +
           std::to_string(std::min(kPiece, kImageSize - i * kPiece)) + "'><hashdigest type='MD5'>" +
           hexDigest("md5", pieceOf(image_, i)) + "</hashdigest></byte_run>\n";
  dir_.write("hd.xml", xml + "</fileobject></dfxml>\n");
  // And the DFXML report of a calc: its byte runs carry img_offset.
  ASSERT_EQ(dir_.run({"calc", "-q", "-s", "2M", "-r", "calc.xml", "img.dd", "sha1"}).code, 0);
  for (const char* file : {"hd.xml", "calc.xml"}) {
    runResult r = dir_.run({"verify", "-q", "img.dd", file});
    if (QUARNEL_DFXML_AVAILABLE) {
      EXPECT_EQ(r.out, std::string("Segment hashes verified. \nInput data file: img.dd. Input hashes file: ") + file +
                           ". \nNumber of different segments: 0. \n");
      EXPECT_EQ(r.code, 0) << file;
    } else {
      EXPECT_EQ(r.out, "./quarnel: error: DFXML hash files: not available in this build\n") << file;
      EXPECT_EQ(r.code, 255) << file;
    }
  }
}

}  // namespace
