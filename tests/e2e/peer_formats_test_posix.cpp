// verify and compare over piecewise digests that the field's own tools
// (hashdeep, md5deep, dcfldd, dc3dd) write of a generated image, made here
// by those tools, and over the image with one byte changed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/run_util.h"
#include "testing/sample_digests.h"

namespace {

// 10 MiB and 1000 bytes: the last sector is partial, as the tools see it.
constexpr size_t kImageSize = 10 * 1024 * 1024 + 1000;
// A byte in the second 4 MiB piece, sectors 8192-16383; in the sixth piece
// of 1,000,000 bytes, bytes 5000000-5999999, sectors 9765-11718.
constexpr size_t kChangedByte = 5 * 1024 * 1024;

const char kNotCompared[] = " not compared: the whole image is digested only with -w";

void sh(const runDir& dir, const std::string& command) {
  runResult r = dir.runProgram("/bin/sh", {"sh", "-c", command});
  ASSERT_EQ(r.code, 0) << command << "\n" << r.out << r.err;
}

std::string summary(const std::string& hashes, int diffs, const std::string& diffName, const std::string& after) {
  std::string s = "Segment hashes verified. \nInput data file: img.dd. Input hashes file: " + hashes +
                  ". \nNumber of different segments: " + std::to_string(diffs) + ". ";
  if (diffs > 0) s += "Different segments written to " + diffName + ".";
  return s + after + "\n";
}

struct peerCase {
  const char* what;
  std::string make;      // a shell command run beside img.dd
  std::string file;      // what it writes
  std::string diffName;  // verify's default diff file
  std::string after;     // the summary's lines after the count
  std::string changed;   // the diff file of the changed image
};

const std::vector<peerCase>& peerCases() {
  static const std::vector<peerCase> cases = {
      {"hashdeep, md5 and sha256: sha256 by default", "hashdeep -c md5,sha256 -p 4m img.dd > hd.txt", "hd.txt",
       "Diffs-hd.csv", "", "8192,16383\r\n"},
      {"md5deep", "md5deep -p 4m img.dd > md5d.txt", "md5d.txt", "Diffs-md5d.csv", "", "8192,16383\r\n"},
      {"dcfldd, md5 and sha1 interleaved: sha1", "dcfldd if=img.dd hash=md5,sha1 hashwindow=4M hashlog=h.log "
                                                 "of=/dev/null 2>/dev/null",
       "h.log", "Diffs-h.csv", std::string("\nlisted sha1") + kNotCompared, "8192,16383\r\n"},
      {"dc3dd, pieces in sectors without the partial last one",
       "dc3dd if=img.dd hash=md5 hlog=d3.log hofs=out.000 ofsz=4M verb=on 2>/dev/null", "d3.log", "Diffs-d3.csv",
       std::string("\nlisted md5") + kNotCompared, "8192,16383\r\n"},
      {"hashdeep's DFXML", "hashdeep -d -p 4m img.dd > hd.xml", "hd.xml", "Diffs-hd.csv",
       std::string("\nlisted sha256") + kNotCompared, "8192,16383\r\n"},
      {"pieces of 1,000,000 bytes, off the sector grid", "hashdeep -c md5 -p 1000000 img.dd > un.txt", "un.txt",
       "Diffs-un.csv", "", "9765,11718\r\n"},
  };
  return cases;
}

class PeerFormats : public ::testing::Test {
 protected:
  void SetUp() override { image_ = sampleBytes(kImageSize); }

  // A fresh directory with img.dd and the tool's file made of it.
  void makeFile(runDir& dir, const peerCase& c) {
    dir.write("img.dd", image_);
    sh(dir, c.make);
  }

  std::string changedImage() const {
    std::string data = image_;
    data[kChangedByte] = static_cast<char>(data[kChangedByte] ^ 0x5a);
    return data;
  }

  std::string image_;
};

TEST_F(PeerFormats, VerifyPassesTheImageAndNamesExactlyTheChangedRange) {
  for (const peerCase& c : peerCases()) {
    for (const char* jobs : {"1", "0"}) {
      runDir dir;
      makeFile(dir, c);
      std::string where = std::string(c.what) + ", --jobs " + jobs;
      runResult same = dir.run({"verify", "-q", "--jobs", jobs, "img.dd", c.file});
      EXPECT_EQ(same.out, summary(c.file, 0, "", c.after)) << where;
      EXPECT_EQ(same.code, 0) << where;
      EXPECT_EQ(dir.read(c.diffName), "") << where;
      dir.write("img.dd", changedImage());
      runResult changed = dir.run({"verify", "-q", "--jobs", jobs, "img.dd", c.file});
      EXPECT_EQ(changed.out, summary(c.file, 1, c.diffName, c.after)) << where;
      EXPECT_EQ(changed.code, 1) << where;
      EXPECT_EQ(dir.read(c.diffName), c.changed) << where;
    }
  }
}

TEST_F(PeerFormats, TheListedWholeImageDigestIsCheckedWithWhole) {
  runDir dir;
  makeFile(dir, peerCases()[3]);
  runResult same = dir.run({"verify", "-q", "-w", "img.dd", "d3.log"});
  EXPECT_EQ(same.code, 0) << same.out;
  EXPECT_NE(same.out.find("\nlisted md5 matches\n"), std::string::npos) << same.out;
  dir.write("img.dd", changedImage());
  runResult changed = dir.run({"verify", "-q", "-w", "img.dd", "d3.log"});
  // The differing piece and the differing whole image.
  EXPECT_EQ(changed.code, 2) << changed.out;
  EXPECT_NE(changed.out.find("\nlisted md5 differs: listed "), std::string::npos) << changed.out;
}

TEST_F(PeerFormats, AFileNamingAnotherImageIsVerifiedAgainstTheOneGivenWithAWarning) {
  runDir dir;
  makeFile(dir, peerCases()[1]);
  dir.write("copy.dd", image_);
  runResult r = dir.run({"verify", "-q", "copy.dd", "md5d.txt"});
  EXPECT_EQ(r.out, "Warning: the hash file names the image " + dir.absolute("img.dd") +
                       ", verified against copy.dd as given.\nSegment hashes verified. \nInput data file: copy.dd. "
                       "Input hashes file: md5d.txt. \nNumber of different segments: 0. \n");
  EXPECT_EQ(r.code, 0);
}

struct brokenCase {
  int peer;             // which file of peerCases
  std::string breaks;   // a shell command that breaks it in place
  std::string diff;     // the diff file of the unchanged image
  bool uncovered;       // no other line covers the broken one's bytes
};

TEST_F(PeerFormats, ATruncatedOrMangledFileGivesUnusableLines) {
  const std::vector<brokenCase> cases = {
      {0, "head -c -40 hd.txt > x && mv x hd.txt", "\"Error in line 8: ", true},
      {2, "sed -E -i '3s/: ./: x/' h.log", "Error in line 3: 4194304 - 8388608: x", false},
      {3, "sed -E -i 's/, sectors 8192 - 16383/, sectors 8192 -/' d3.log", "\"Error in line 9:       ", true},
      {4, "head -c $(grep -bo \"file_offset='4194304'\" hd.xml | cut -d: -f1) hd.xml > x && mv x hd.xml",
       "Error in line ", true},
  };
  for (const brokenCase& c : cases) {
    const peerCase& p = peerCases()[c.peer];
    runDir dir;
    makeFile(dir, p);
    sh(dir, c.breaks);
    runResult r = dir.run({"verify", "-q", "img.dd", p.file});
    EXPECT_EQ(r.code, 1) << p.what << "\n" << r.out;
    EXPECT_NE(r.out.find("\nErrors during verify: 1."), std::string::npos) << p.what << "\n" << r.out;
    std::string diff = dir.read(p.diffName);
    EXPECT_EQ(diff.substr(0, c.diff.size()), c.diff) << p.what;
    EXPECT_EQ(diff.find("\r\n"), diff.size() - 2) << p.what << ": one line";
    EXPECT_EQ(r.out.find("Not covered by the hash file: ") != std::string::npos, c.uncovered) << p.what;
  }
}

std::string compareSummary(const std::string& a, const std::string& b, const std::string& algorithm,
                           const std::string& counts, const std::string& written) {
  return "Hash files compared. \nHash files: " + a + " and " + b + ". Algorithm: " + algorithm + ". \n" + counts +
         written + "\n";
}

std::string counts(const std::string& a, const std::string& b, int same, int differ, int onlyA, int onlyB, int cut) {
  return "Ranges alike: " + std::to_string(same) + ". Different ranges: " + std::to_string(differ) +
         ". Ranges only in " + a + ": " + std::to_string(onlyA) + ". Ranges only in " + b + ": " +
         std::to_string(onlyB) + ". Stretches cut differently: " + std::to_string(cut) + ". ";
}

struct compareCase {
  const char* what;
  std::string make;  // shell commands beside img.dd (and changed.dd, short.dd)
  std::string a, b;
  std::vector<std::string> extra;  // more arguments
  std::string out;
  std::string diff;
  int code;
};

TEST_F(PeerFormats, CompareTellsWhatTwoHashFilesDisagreeOn) {
  const std::string cA = "Hashes-img.dd-md5.csv";
  const std::string cC = "Hashes-changed.dd-md5.csv";
  const std::string q = "./quarnel calc -q -s 4M ";
  const std::vector<compareCase> cases = {
      {"two calcs of the same image", q + "img.dd md5 && mv " + cA + " a.csv && " + q + "img.dd md5", "a.csv", cA,
       {}, compareSummary("a.csv", cA, "md5", counts("a.csv", cA, 3, 0, 0, 0, 0), ""), "", 0},
      {"a calc of the changed image", q + "img.dd md5 && " + q + "changed.dd md5", cA, cC, {},
       compareSummary(cA, cC, "md5", counts(cA, cC, 2, 1, 0, 0, 0),
                      "Written to Diffs-Hashes-img.dd-md5-vs-Hashes-changed.dd-md5.csv."),
       "8192,16383\r\n", 1},
      {"hashdeep's digests against calc's: the algorithm both list",
       q + "img.dd sha256 && hashdeep -c md5,sha256 -p 4m img.dd > hd.txt", "Hashes-img.dd-sha256.csv", "hd.txt",
       {"-d", "d"}, compareSummary("Hashes-img.dd-sha256.csv", "hd.txt", "sha256",
                                   counts("Hashes-img.dd-sha256.csv", "hd.txt", 3, 0, 0, 0, 0), ""),
       "", 0},
      {"segment sizes that meet at every second range, an image that is shorter",
       "./quarnel calc -q -s 2M short.dd md5 && " + q + "img.dd md5", "Hashes-short.dd-md5.csv", cA, {"-d", "d"},
       compareSummary("Hashes-short.dd-md5.csv", cA, "md5", counts("Hashes-short.dd-md5.csv", cA, 0, 0, 0, 1, 2),
                      "Written to d.csv."),
       "\"Cut differently: sectors 0-8191, 2 ranges of Hashes-short.dd-md5.csv and 1 of " + cA +
           "\"\r\n\"Cut differently: sectors 8192-16383, 2 ranges of Hashes-short.dd-md5.csv and 1 of " + cA +
           "\"\r\nOnly in " + cA + ": sectors 16384-20481\r\n",
       3},
  };
  for (const compareCase& c : cases) {
    runDir dir;
    dir.link(quarnelBinary(), "quarnel");
    dir.write("img.dd", image_);
    dir.write("changed.dd", changedImage());
    dir.write("short.dd", image_.substr(0, 8 * 1024 * 1024));
    sh(dir, c.make);
    std::vector<std::string> args = {"compare"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    args.push_back(c.a);
    args.push_back(c.b);
    runResult r = dir.run(args);
    EXPECT_EQ(r.out, c.out) << c.what;
    EXPECT_EQ(r.code, c.code) << c.what;
    std::string diffName = c.extra.empty() ? "Diffs-" + c.a.substr(0, c.a.rfind('.')) + "-vs-" +
                                                 c.b.substr(0, c.b.rfind('.')) + ".csv"
                                           : "d.csv";
    EXPECT_EQ(dir.read(diffName), c.diff) << c.what;
  }
}

TEST_F(PeerFormats, CompareRefusesFilesThatShareNoAlgorithm) {
  runDir dir;
  dir.write("img.dd", image_);
  ASSERT_EQ(dir.run({"calc", "-q", "-s", "4M", "img.dd", "md5", "sha1"}).code, 0);
  runResult r = dir.run({"compare", "Hashes-img.dd-md5.csv", "Hashes-img.dd-sha1.csv"});
  EXPECT_EQ(r.out, "./quarnel: error: the hash files share no algorithm: Hashes-img.dd-md5.csv lists md5, "
                   "Hashes-img.dd-sha1.csv lists sha1\n");
  EXPECT_EQ(r.code, 255);
  runResult named = dir.run({"compare", "--algorithm", "sha1", "Hashes-img.dd-md5.csv", "Hashes-img.dd-md5.csv"});
  EXPECT_EQ(named.out, "./quarnel: error: the hash file Hashes-img.dd-md5.csv lists no sha1 digests (it lists md5)\n");
  EXPECT_EQ(named.code, 255);
}

TEST_F(PeerFormats, CompareFindsAnEwfImageAndItsRawImageAlike) {
  runDir dir;
  // EWF holds whole sectors only.
  dir.write("img.dd", image_.substr(0, kImageSize / 512 * 512));
  sh(dir, "ewfacquire -u -q -c fast -t ev img.dd >/dev/null");
  ASSERT_EQ(dir.run({"calc", "-q", "-s", "4M", "img.dd", "md5"}).code, 0);
  ASSERT_EQ(dir.run({"calc", "-q", "-s", "4M", "-m", "ev.E01", "md5"}).code, 0);
  runResult r = dir.run({"compare", "Hashes-ev.E01-md5.csv", "Hashes-img.dd-md5.csv"});
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("Ranges alike: 3. Different ranges: 0."), std::string::npos) << r.out;
}

}  // namespace
