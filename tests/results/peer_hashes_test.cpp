#include "results/peer_hashes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "results/dfxml_pieces.h"
#include "results/hex.h"

namespace {

const std::string kMd5A = "3ca134a15139d4b99a76c8606b1f1069";
const std::string kMd5B = "1e486ed528fb6459c6ebe5812f0f0420";
const std::string kSha1A = "c9c2c74080c6261eb3270ad2778a1ee69e011406";
const std::string kSha256A = "377df8be927ae988409e6e1d21e24be2f32fa1a9c2369eb8cfb76710032b70a7";

// One piece as the test expects it: bytes, algorithm, digest or the error.
struct piece {
  int64_t start;
  int64_t length;
  std::string algorithm;
  std::string hexOrError;
  bool toEnd = false;
};

std::vector<piece> piecesOf(const peerHashes& h) {
  std::vector<piece> out;
  for (const listedPiece& p : h.pieces)
    out.push_back({p.start, p.length, p.algorithm, p.err ? *p.err : hexEncode(p.hash), p.toEnd});
  return out;
}

bool operator==(const piece& a, const piece& b) {
  return a.start == b.start && a.length == b.length && a.algorithm == b.algorithm && a.hexOrError == b.hexOrError &&
         a.toEnd == b.toEnd;
}

void PrintTo(const piece& p, std::ostream* os) {
  *os << p.start << "+" << p.length << " " << p.algorithm << " " << p.hexOrError << (p.toEnd ? " toEnd" : "");
}

struct recognitionCase {
  const char* what;
  std::string head;
  peerFormat format;
};

TEST(PeerHashes, EachFormatIsToldByItsContent) {
  const std::vector<recognitionCase> cases = {
      {"hashdeep header", "%%%% HASHDEEP-1.0\n%%%% size,md5,filename\n", peerFormat::hashdeep},
      {"hashdeep after a byte-order mark", "\xEF\xBB\xBF%%%% HASHDEEP-1.0\n", peerFormat::hashdeep},
      {"md5deep piecewise line", kMd5A + "  /x/disk.dd offset 0-4194303\n", peerFormat::md5deep},
      {"dcfldd window line", "0 - 4194304: " + kMd5A + "\n", peerFormat::dcfldd},
      {"dcfldd total alone", "\nTotal (md5): " + kMd5A + "\n", peerFormat::dcfldd},
      {"dc3dd log", "\ndc3dd 7.2.646 started at 2027-01-03 03:37:14 +0000\n", peerFormat::dc3dd},
      {"DFXML", "<?xml version='1.0' encoding='UTF-8'?>\n<dfxml>", peerFormat::dfxml},
      {"segment hash file", kMd5A + ",0,8191\r\n", peerFormat::none},
      {"md5sum line without offsets", kMd5A + "  disk.dd\n", peerFormat::none},
      {"a .log named hash file is still its content", "ab,0,0\r\n", peerFormat::none},
      {"empty", "", peerFormat::none},
  };
  for (const recognitionCase& c : cases) EXPECT_EQ(recognisePeerFormat(c.head), c.format) << c.what;
}

struct parseCase {
  const char* what;
  peerFormat format;
  std::string text;
  std::vector<piece> pieces;
};

TEST(PeerHashes, PiecesComeOutAsExactByteRanges) {
  const std::string hd = "%%%% HASHDEEP-1.0\n%%%% size,md5,sha256,filename\n## Invoked from: /tmp\n## \n";
  const std::vector<parseCase> cases = {
      {"hashdeep: every digest of a line, the end inclusive", peerFormat::hashdeep,
       hd + "4194304," + kMd5A + "," + kSha256A + ",/x/disk.dd offset 0-4194303\n",
       {{0, 4194304, "md5", kMd5A}, {0, 4194304, "sha256", kSha256A}}},
      {"hashdeep: a file name with commas and a piece off the sector grid", peerFormat::hashdeep,
       hd + "1000," + kMd5A + "," + kSha256A + ",/x/a,b.dd offset 1000-1999\n",
       {{1000, 1000, "md5", kMd5A}, {1000, 1000, "sha256", kSha256A}}},
      {"hashdeep: a size that is not the piece's, and a line cut short", peerFormat::hashdeep,
       hd + "512," + kMd5A + "," + kSha256A + ",d offset 0-1023\n4194304," + kMd5A + ",37df",
       {{0, 0, "", "Error in line 5: 512," + kMd5A + "," + kSha256A + ",d offset 0-1023"},
        {0, 0, "", "Error in line 6: 4194304," + kMd5A + ",37df"}}},
      {"md5deep: digest, two blanks, name and offsets", peerFormat::md5deep,
       kMd5A + "  /x/disk.dd offset 0-4194303\r\n" + kMd5B + "  /x/disk.dd offset 4194304-8388607\r\n",
       {{0, 4194304, "md5", kMd5A}, {4194304, 4194304, "md5", kMd5B}}},
      {"hashdeep saved with a byte-order mark", peerFormat::hashdeep,
       "\xEF\xBB\xBF" + hd + "512," + kMd5A + "," + kSha256A + ",d offset 0-511\n",
       {{0, 512, "md5", kMd5A}, {0, 512, "sha256", kSha256A}}},
      {"hashdeep: a column without a name gives no piece", peerFormat::hashdeep,
       "%%%% HASHDEEP-1.0\n%%%% size,,md5,filename\n512," + kSha1A + "," + kMd5A + ",d offset 0-511\n",
       {{0, 512, "md5", kMd5A}}},
      {"md5deep: a mangled digest", peerFormat::md5deep, "3ca1x4  d offset 0-511\n",
       {{0, 0, "", "Error in line 1: 3ca1x4  d offset 0-511"}}},
      {"dcfldd: the end exclusive, algorithms interleaved", peerFormat::dcfldd,
       "0 - 4194304: " + kMd5A + "\n0 - 4194304: " + kSha1A + "\n4194304 - 8388608: " + kMd5B +
           "\n\nTotal (md5): " + kMd5A + "\n",
       {{0, 4194304, "md5", kMd5A}, {0, 4194304, "sha1", kSha1A}, {4194304, 4194304, "md5", kMd5B}}},
      {"dcfldd: an end before the start", peerFormat::dcfldd, "10 - 5: " + kMd5A + "\n",
       {{0, 0, "", "Error in line 1: 10 - 5: " + kMd5A}}},
      {"dc3dd: sectors, the last piece of each algorithm ends with the image", peerFormat::dc3dd,
       "\ndc3dd 7.2.646 started\n\ninput results for file `disk.dd':\n   " + kMd5B + " (md5)\n      " + kMd5A +
           ", sectors 0 - 8191\n      " + kMd5B + ", sectors 8192 - 19530\n   " + kSha1A + " (sha1)\n      " +
           kSha1A + ", sectors 0 - 19530\n\noutput results for files `out.000':\n   [ok] " + kMd5B + " (md5)\n",
       {{0, 4194304, "md5", kMd5A},
        {4194304, 5805568, "md5", kMd5B, true},
        {0, 10000384 - 512, "sha1", kSha1A, true}}},
      {"dc3dd: a mangled piece line in the input section", peerFormat::dc3dd,
       "input results for file `disk.dd':\n   " + kMd5B + " (md5)\n      " + kMd5A + ", sectors 0 -\n",
       {{0, 0, "", "Error in line 3:       " + kMd5A + ", sectors 0 -"}}},
  };
  for (const parseCase& c : cases) {
    peerHashes h;
    EXPECT_FALSE(parsePeerHashes(c.format, c.text, &h)) << c.what;
    EXPECT_EQ(piecesOf(h), c.pieces) << c.what;
  }
}

TEST(PeerHashes, ImagesAndWholeDigestsAreKept) {
  peerHashes h;
  ASSERT_FALSE(parsePeerHashes(peerFormat::dcfldd, "0 - 512: " + kMd5A + "\nTotal (md5): " + kMd5B + "\n", &h));
  ASSERT_EQ(h.wholes.size(), 1u);
  EXPECT_EQ(h.wholes[0].algorithm, "md5");
  EXPECT_EQ(hexEncode(h.wholes[0].hash), kMd5B);
  ASSERT_FALSE(parsePeerHashes(peerFormat::md5deep, kMd5A + "  /cases/7/disk.dd offset 0-511\n", &h));
  EXPECT_EQ(h.imageNames, std::vector<std::string>{"/cases/7/disk.dd"});
  EXPECT_EQ(imageBaseName("C:\\cases\\disk.dd"), "disk.dd");
}

struct choiceCase {
  const char* what;
  std::string named;
  std::string chosen;  // empty: refused
  std::string error;
};

TEST(PeerHashes, OneAlgorithmIsChosen) {
  const std::string text = "%%%% HASHDEEP-1.0\n%%%% size,md5,sha256,tiger,filename\n512," + kMd5A + "," + kSha256A +
                           ",abcd,d offset 0-511\nbroken\n";
  const std::vector<choiceCase> cases = {
      {"the strongest by default", "", "sha256", ""},
      {"the one named", "md5", "md5", ""},
      {"named in upper case", "MD5", "md5", ""},
      {"one the file does not list", "sha1", "", "the hash file lists no sha1 digests (it lists md5, sha256, tiger)"},
      {"one this program does not support", "tiger", "", "the hash file lists no tiger digests (it lists md5, sha256, tiger)"},
  };
  for (const choiceCase& c : cases) {
    peerHashes h;
    ASSERT_FALSE(parsePeerHashes(peerFormat::hashdeep, text, &h));
    std::string chosen;
    Error err = choosePieces(h, c.named, &chosen);
    EXPECT_EQ(err.value_or(""), c.error) << c.what;
    if (!c.chosen.empty()) {
      EXPECT_EQ(chosen, c.chosen) << c.what;
      // The chosen digests and the unusable line, nothing else.
      ASSERT_EQ(h.pieces.size(), 2u) << c.what;
      EXPECT_EQ(h.pieces[0].algorithm, c.chosen) << c.what;
      EXPECT_TRUE(h.pieces[1].err) << c.what;
    }
  }
}

TEST(PeerHashes, AFileOfNoSupportedAlgorithmIsRefused) {
  peerHashes h;
  ASSERT_FALSE(parsePeerHashes(peerFormat::hashdeep, "%%%% HASHDEEP-1.0\n%%%% size,tiger,filename\n512,ab,d offset 0-511\n", &h));
  std::string chosen;
  EXPECT_EQ(choosePieces(h, "", &chosen).value_or(""),
            "the hash file lists no digest of a supported algorithm (it lists tiger)");
}

TEST(PeerHashes, DfxmlByteRunsWithDigestsArePieces) {
  if (!dfxmlAvailable()) {
    peerHashes h;
    EXPECT_EQ(parsePeerHashes(peerFormat::dfxml, "<dfxml/>", &h).value_or(""),
              "DFXML hash files: not available in this build");
    return;
  }
  const std::vector<parseCase> cases = {
      {"hashdeep -d: file_offset, one piece per digest", peerFormat::dfxml,
       "<?xml version='1.0'?>\n<dfxml xmlns='x'><fileobject><filename>/x/disk.dd</filename>\n"
       "<byte_run file_offset='0' len='4194304'>\n<hashdigest type='MD5'>" + kMd5A + "</hashdigest>\n"
       "<hashdigest type='SHA256'>" + kSha256A + "</hashdigest></byte_run>\n"
       "<hashdigest type='MD5'>" + kMd5B + "</hashdigest></fileobject></dfxml>\n",
       {{0, 4194304, "md5", kMd5A}, {0, 4194304, "sha256", kSha256A}}},
      {"quarnel's report: img_offset, runs without digests are places only", peerFormat::dfxml,
       "<dfxml xmlns:q='q'><diskimageobject><byte_runs>\n"
       "<byte_run img_offset='512' len='1000' q:start_lba='1'><hashdigest type=\"SHA1\">" + kSha1A + "</hashdigest></byte_run>\n"
       "<byte_run img_offset='0' len='512'/>\n</byte_runs></diskimageobject></dfxml>",
       {{512, 1000, "sha1", kSha1A}}},
      {"a byte_run without len", peerFormat::dfxml,
       "<dfxml>\n<byte_run img_offset='0'><hashdigest type='MD5'>" + kMd5A + "</hashdigest></byte_run></dfxml>",
       {{0, 0, "", "Error in line 2: byte_run offset='0' len='' MD5 " + kMd5A}}},
  };
  for (const parseCase& c : cases) {
    peerHashes h;
    EXPECT_FALSE(parsePeerHashes(c.format, c.text, &h)) << c.what;
    EXPECT_EQ(piecesOf(h), c.pieces) << c.what;
  }
}

TEST(PeerHashes, TruncatedDfxmlKeepsWhatCameBeforeAndSaysWhere) {
  if (!dfxmlAvailable()) GTEST_SKIP() << "no XML library in this build";
  peerHashes h;
  std::string text = "<dfxml>\n<byte_run img_offset='0' len='512'><hashdigest type='MD5'>" + kMd5A +
                     "</hashdigest></byte_run>\n<byte_run img_offset='512' len='512'><hashdig";
  ASSERT_FALSE(parsePeerHashes(peerFormat::dfxml, text, &h));
  ASSERT_EQ(h.pieces.size(), 2u);
  EXPECT_EQ(hexEncode(h.pieces[0].hash), kMd5A);
  ASSERT_TRUE(h.pieces[1].err);
  EXPECT_EQ(h.pieces[1].err->rfind("Error in line 3: ", 0), 0u) << *h.pieces[1].err;
}

}  // namespace
