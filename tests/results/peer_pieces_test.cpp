#include "results/peer_pieces.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "results/hex.h"
#include "testing/fake_input.h"

namespace {

const std::string kMd5A = "3ca134a15139d4b99a76c8606b1f1069";
const std::string kMd5B = "1e486ed528fb6459c6ebe5812f0f0420";
const std::string kSha1A = "c9c2c74080c6261eb3270ad2778a1ee69e011406";
const std::string kSha1B = "0bd9e2dcad8a6aa3f4aa3a1fa37a8ae8a4dd1a55";

// A piece in one line of text: bytes, algorithm, digest or error, toEnd.
std::string shown(const listedPiece& p) {
  return std::to_string(p.start) + "+" + std::to_string(p.length) + " " + p.algorithm + " " +
         (p.err ? *p.err : hexEncode(p.hash)) + (p.toEnd ? " toEnd" : "") + " @" + std::to_string(p.line);
}

// What the whole text gives for one algorithm.
std::vector<std::string> wholeTextPieces(peerFormat format, const std::string& text, const std::string& algorithm) {
  peerHashes h;
  EXPECT_FALSE(parsePeerHashes(format, text, &h));
  std::string chosen;
  EXPECT_FALSE(choosePieces(h, algorithm, &chosen));
  std::vector<std::string> out;
  for (const listedPiece& p : h.pieces) out.push_back(shown(p));
  return out;
}

std::vector<std::string> streamedPieces(peerPieces& pieces) {
  std::vector<std::string> out;
  while (std::optional<listedPiece> p = pieces.next()) out.push_back(shown(*p));
  return out;
}

struct streamCase {
  const char* what;
  peerFormat format;
  std::string text;
  std::vector<std::string> algorithms;
};

// Read a line at a time, each algorithm's pieces are exactly those of the
// file read whole, in the same order, unusable lines among them.
TEST(PeerPieces, StreamedPiecesAreThoseOfTheWholeFile) {
  const std::vector<streamCase> cases = {
      {"hashdeep, two algorithms and a broken line", peerFormat::hashdeep,
       "%%%% HASHDEEP-1.0\n%%%% size,md5,sha1,filename\n## comment\n4096," + kMd5A + "," + kSha1A +
           ",/x/d.dd offset 0-4095\nbroken\n100," + kMd5B + "," + kSha1B + ",/x/d.dd offset 4096-4195\n",
       {"md5", "sha1"}},
      {"dcfldd, algorithms in turn and the totals", peerFormat::dcfldd,
       "0 - 4096: " + kMd5A + "\n0 - 4096: " + kSha1A + "\n4096 - 8192: " + kMd5B + "\n4096 - x: " + kSha1B +
           "\nTotal (md5): " + kMd5A + "\nTotal (sha1): " + kSha1A + "\n",
       {"md5", "sha1"}},
      {"dc3dd, each algorithm's last piece ends with the image, output sections unread", peerFormat::dc3dd,
       "\ndc3dd 7.2.646 started\n\ninput results for file `disk.dd':\n   " + kMd5B + " (md5)\n      " + kMd5A +
           ", sectors 0 - 7\n      nonsense\n      " + kMd5B + ", sectors 8 - 19\n   " + kSha1A + " (sha1)\n      " +
           kSha1A + ", sectors 0 - 11\n      " + kSha1B + ", sectors 12 - 19\n\noutput results for file `o':\n   " +
           kMd5A + ", sectors 0 - 3\n",
       {"md5", "sha1"}},
      {"md5deep, CR LF line ends and a byte-order mark", peerFormat::md5deep,
       "\xEF\xBB\xBF" + kMd5A + "  /x/d.dd offset 0-511\r\n" + kMd5B + "  /x/d.dd offset 512-1023\r\n", {"md5"}},
  };
  for (const streamCase& c : cases) {
    for (const std::string& algorithm : c.algorithms) {
      fakeInput in("h.txt", c.text);
      in.readsAtMost(7);  // lines cut across reads
      peerPieces pieces(c.format, in);
      ASSERT_FALSE(pieces.survey()) << c.what;
      std::string chosen;
      ASSERT_FALSE(pieces.choose(algorithm, &chosen)) << c.what;
      EXPECT_EQ(chosen, algorithm) << c.what;
      EXPECT_EQ(streamedPieces(pieces), wholeTextPieces(c.format, c.text, algorithm)) << c.what << " " << algorithm;
      EXPECT_FALSE(pieces.failure()) << c.what;
    }
  }
}

TEST(PeerPieces, TheSurveyKnowsAlgorithmsImagesWholesAndTheFirstPiece) {
  std::string text = "4096 - 8192: " + kMd5B + "\n4096 - 8192: " + kSha1B + "\nTotal (md5): " + kMd5A + "\n";
  fakeInput in("h.log", text);
  peerPieces pieces(peerFormat::dcfldd, in);
  ASSERT_FALSE(pieces.survey());
  EXPECT_EQ(pieces.listed().algorithms, (std::vector<std::string>{"md5", "sha1"}));
  ASSERT_EQ(pieces.listed().wholes.size(), 1u);
  EXPECT_EQ(pieces.firstPiece("sha1"), std::make_pair(int64_t{4096}, int64_t{4096}));
  EXPECT_FALSE(pieces.firstPiece("sha256"));
  std::string chosen;
  EXPECT_EQ(pieces.choose("sha256", &chosen).value_or(""), "the hash file lists no sha256 digests (it lists md5, sha1)");
  ASSERT_FALSE(pieces.choose("", &chosen));
  EXPECT_EQ(chosen, "sha1");
  EXPECT_TRUE(pieces.listed().wholes.empty());  // md5's total is not sha1's
}

TEST(PeerPieces, AFileThatCannotBeJudgedIsRefusedByTheSurvey) {
  fakeInput noColumns("h.txt", "%%%% HASHDEEP-1.0\n4096,ab,d offset 0-4095\n");
  peerPieces hashdeep(peerFormat::hashdeep, noColumns);
  EXPECT_EQ(hashdeep.survey().value_or(""), "the hashdeep file has no line that names its columns");
  fakeInput unreadable("h.txt", "0 - 4096: " + kMd5A + "\n");
  unreadable.errorAt(3, "read h.txt: I/O error");
  peerPieces dcfldd(peerFormat::dcfldd, unreadable);
  EXPECT_EQ(dcfldd.survey().value_or(""), "read h.txt: I/O error");
}

TEST(PeerPieces, AReadFailureAfterTheSurveyEndsThePiecesWithTheFailure) {
  std::string first = "0 - 4096: " + kMd5A + "\n";
  fakeInput in("h.log", first + "4096 - 8192: " + kMd5B + "\n");
  // The survey meets an end after the first line; the pieces then meet a
  // failure inside the second.
  in.endAt(static_cast<int64_t>(first.size())).errorAt(static_cast<int64_t>(first.size()) + 10, "read h.log: I/O error");
  peerPieces pieces(peerFormat::dcfldd, in);
  ASSERT_FALSE(pieces.survey());
  std::string chosen;
  ASSERT_FALSE(pieces.choose("md5", &chosen));
  std::optional<listedPiece> p = pieces.next();
  ASSERT_TRUE(p);
  EXPECT_EQ(hexEncode(p->hash), kMd5A);
  EXPECT_FALSE(pieces.next());
  EXPECT_EQ(pieces.failure().value_or(""), "read h.log: I/O error");
}

}  // namespace
