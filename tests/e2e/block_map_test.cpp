// calc --blocks and verify with a block map from the command line: the map
// built here from its documented layout, the same for every --jobs; the
// Changed- file of a verify whose diff file and exit code stay those of a
// verify without the map; and every refusal of a map.
#include <gtest/gtest.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "e2e/run_util.h"
#include "e2e/seal_util.h"
#include "engine/block_digests.h"
#include "testing/reference_digest.h"
#include "testing/sample_digests.h"

namespace {

constexpr int64_t KiB = 1024, MiB = 1024 * KiB;

void putU64(std::string& s, uint64_t v) {
  for (int i = 0; i < 8; i++) s += static_cast<char>(v >> (8 * i));
}

// The map of data as doc/formats.md lays it out.
std::string expectedMap(const std::string& data, int64_t blockSize) {
  std::string map = "QRNLBMAP";
  map += std::string("\1\0\0\0\0\0\0\0", 8);
  map += std::string("xxh3-64\0\0\0\0\0\0\0\0\0", 16);
  putU64(map, data.size());
  putU64(map, static_cast<uint64_t>(blockSize));
  for (size_t at = 0; at < data.size(); at += static_cast<size_t>(blockSize)) {
    std::string block = data.substr(at, static_cast<size_t>(blockSize));
    putU64(map, blockDigest({reinterpret_cast<const uint8_t*>(block.data()), block.size()}));
  }
  putU64(map, 0);
  std::vector<uint8_t> seal = referenceDigest("sha256", {reinterpret_cast<const uint8_t*>(map.data()), map.size()});
  return map + std::string(seal.begin(), seal.end());
}

class BlockMap : public ::testing::Test {
 protected:
  void SetUp() override {
    data_ = sampleBytes(10 * MiB + 1000);
    dir_.write("img.dd", data_);
  }
  runDir dir_;
  std::string data_;
};

TEST_F(BlockMap, CalcWritesTheSameMapBesideTheHashFilesForEveryJobs) {
  for (const char* jobs : {"1", "2", "0"}) {
    runResult r = dir_.run({"calc", "-q", "-j", jobs, "-s", "2M", "--blocks", "img.dd", "md5", "sha1"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("\nBlock map: Blocks-img.dd.blk\n"), std::string::npos) << r.out;
    EXPECT_EQ(dir_.read("Blocks-img.dd.blk"), expectedMap(data_, 64 * KiB)) << "--jobs " << jobs;
    EXPECT_EQ(dir_.entries(), (std::vector<std::string>{"Blocks-img.dd.blk", "Hashes-img.dd-md5.csv",
                                                        "Hashes-img.dd-sha1.csv", "img.dd"}));
    for (const char* name : {"Blocks-img.dd.blk", "Hashes-img.dd-md5.csv", "Hashes-img.dd-sha1.csv"}) {
      std::filesystem::remove(dir_.absolute(name));
    }
  }
}

TEST_F(BlockMap, ABlockSizeAndAPrefixNameTheMap) {
  ASSERT_EQ(dir_.run({"calc", "-q", "-s", "4M", "--blocks=4M", "-o", "case", "img.dd", "md5"}).code, 0);
  EXPECT_EQ(dir_.read("case-blocks.blk"), expectedMap(data_, 4 * MiB));
}

TEST_F(BlockMap, ABlockSizeThatDoesNotTileTheSegmentsIsRefused) {
  struct refused {
    const char* value;
    const char* error;
  };
  for (const refused& c : {refused{"2K", "block size is not a power of two of 4K or more."},
                           refused{"12K", "block size is not a power of two of 4K or more."},
                           refused{"4M", "block size does not divide the segment size."}}) {
    runResult r = dir_.run({"calc", "-s", "2M", std::string("--blocks=") + c.value, "img.dd", "md5"});
    EXPECT_EQ(r.code, 255);
    EXPECT_EQ(r.out, std::string("./quarnel: error: ") + c.error + "\n");
    EXPECT_EQ(dir_.entries(), std::vector<std::string>{"img.dd"});
  }
}

// Bytes changed in two blocks of one segment and in one of another: the
// runs of changed blocks, and nothing else of the verdict changes.
TEST_F(BlockMap, VerifyNamesTheChangedBlocksAndLeavesTheVerdictAsItIs) {
  ASSERT_EQ(dir_.run({"calc", "-q", "-s", "2M", "--blocks", "img.dd", "md5"}).code, 0);
  for (int64_t at : {3 * MiB + 10, 3 * MiB + 64 * KiB + 5, 9 * MiB}) dir_.patch("img.dd", at, "#");
  std::filesystem::rename(dir_.absolute("Blocks-img.dd.blk"), dir_.absolute("map.blk"));
  runResult without = dir_.run({"verify", "-q", "img.dd", "Hashes-img.dd-md5.csv"});
  std::string diffs = dir_.read("Diffs-Hashes-img.dd-md5.csv");
  std::filesystem::remove(dir_.absolute("Diffs-Hashes-img.dd-md5.csv"));
  std::filesystem::rename(dir_.absolute("map.blk"), dir_.absolute("Blocks-img.dd.blk"));
  for (const char* jobs : {"1", "0"}) {
    runResult r = dir_.run({"verify", "-q", "-j", jobs, "img.dd", "Hashes-img.dd-md5.csv"});
    EXPECT_EQ(r.code, without.code);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out, without.out + "Changed blocks: 3 in 2 ranges, listed in Changed-Diffs-Hashes-img.dd-md5.csv\n");
    EXPECT_EQ(dir_.read("Diffs-Hashes-img.dd-md5.csv"), diffs);
    EXPECT_EQ(dir_.read("Changed-Diffs-Hashes-img.dd-md5.csv"), "6144,6399\r\n18432,18559\r\n");
    std::filesystem::remove(dir_.absolute("Diffs-Hashes-img.dd-md5.csv"));
    std::filesystem::remove(dir_.absolute("Changed-Diffs-Hashes-img.dd-md5.csv"));
  }
}

TEST_F(BlockMap, AMapNamedOnTheCommandLineIsUsedAndAnUnchangedImageHasNoChangedBlock) {
  ASSERT_EQ(dir_.run({"calc", "-q", "-s", "2M", "--blocks", "-o", "ref", "img.dd", "md5"}).code, 0);
  std::filesystem::rename(dir_.absolute("ref-blocks.blk"), dir_.absolute("elsewhere.blk"));
  runResult r = dir_.run({"verify", "-q", "--blocks=elsewhere.blk", "-d", "out", "img.dd", "ref-md5.csv"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("\nChanged blocks: 0 in 0 ranges, listed in Changed-out.csv\n"), std::string::npos) << r.out;
  EXPECT_EQ(dir_.read("Changed-out.csv"), "");
}

// Refused before any file is made, with its reason: never half used.
TEST_F(BlockMap, AMapOfAnotherImageOrBlockSizeOrNotWholeIsRefused) {
  ASSERT_EQ(dir_.run({"calc", "-q", "-s", "2M", "--blocks", "img.dd", "md5"}).code, 0);
  std::string good = dir_.read("Blocks-img.dd.blk");
  dir_.write("other.dd", data_.substr(0, 4 * MiB));
  ASSERT_EQ(dir_.run({"calc", "-q", "-s", "2M", "--blocks", "other.dd", "md5"}).code, 0);
  ASSERT_EQ(dir_.run({"calc", "-q", "-s", "4M", "--blocks=4M", "-o", "big", "img.dd", "md5"}).code, 0);
  std::string damaged = good;
  damaged[100] = static_cast<char>(damaged[100] ^ 1);
  dir_.write("damaged.blk", damaged);
  dir_.write("truncated.blk", good.substr(0, good.size() - 40));
  struct refused {
    const char* map;
    std::string error;
  };
  for (const refused& c : std::vector<refused>{
           {"Blocks-other.dd.blk", "block map Blocks-other.dd.blk is of an image of 4194304 bytes, not of 10486760"},
           {"big-blocks.blk", "block map big-blocks.blk has blocks of 4194304 bytes, which do not divide the "
                              "segments of the hash file"},
           {"damaged.blk", "block map damaged.blk is damaged: its bytes do not give the digest it ends with"},
           {"truncated.blk", "block map truncated.blk is truncated: " + std::to_string(good.size() - 40) + " bytes"},
       }) {
    std::vector<std::string> before = dir_.entries();
    runResult r = dir_.run({"verify", "--blocks", c.map, "img.dd", "Hashes-img.dd-md5.csv"});
    EXPECT_EQ(r.code, 255) << c.map;
    EXPECT_EQ(r.out, "./quarnel: error: " + c.error + ": not used\n");
    EXPECT_EQ(dir_.entries(), before) << c.map;
  }
}

// The first lines of a hash file.
std::string linesOf(const std::string& file, size_t count) {
  size_t end = 0;
  for (size_t i = 0; i < count; i++) end = file.find("\r\n", end) + 2;
  return file.substr(0, end);
}

// The blocks a partial map of mapBytes bytes holds whole, at most blocks.
int64_t wholeBlocks(size_t mapBytes, int64_t blocks) {
  return mapBytes < 48 ? 0 : std::min<int64_t>(static_cast<int64_t>(mapBytes - 48) / 8, blocks);
}

// An interrupted run's partial map, at whatever point it was cut past the
// kept lines and sealed as far as it holds whole blocks, is continued with
// the hash files to the map of one run; its seal is gone with theirs.
TEST_F(BlockMap, AResumedRunContinuesThePartialMap) {
  ASSERT_EQ(dir_.run({"calc", "-q", "-s", "2M", "--blocks", "img.dd", "md5"}).code, 0);
  std::string hashes = dir_.read("Hashes-img.dd-md5.csv"), map = dir_.read("Blocks-img.dd.blk");
  std::filesystem::remove(dir_.absolute("Hashes-img.dd-md5.csv"));
  std::filesystem::remove(dir_.absolute("Blocks-img.dd.blk"));
  sealedRun run{"md5", 2 * MiB, static_cast<int64_t>(data_.size()), {"img.dd"}};
  const int64_t blocks = (static_cast<int64_t>(data_.size()) + 65535) / 65536;
  struct cut {
    size_t lines;
    size_t mapBytes;  // of the partial map
  };
  for (const cut& c : {cut{0, 20}, cut{2, 48 + 32 * 8}, cut{2, 48 + 70 * 8 + 3}, cut{5, map.size() - 1}}) {
    for (const char* jobs : {"1", "3"}) {
      SCOPED_TRACE(std::to_string(c.lines) + " lines, " + std::to_string(c.mapBytes) + " map bytes, --jobs " + jobs);
      writeSealedPartial(dir_, run, "Hashes-img.dd-md5.csv.partial", linesOf(hashes, c.lines));
      writeSealedMap(dir_, run, "Blocks-img.dd.blk.partial", map.substr(0, c.mapBytes),
                     wholeBlocks(c.mapBytes, blocks));
      runResult r = dir_.run({"calc", "-q", "-s", "2M", "--blocks", "--resume", "-j", jobs, "img.dd", "md5"});
      ASSERT_EQ(r.code, 0) << r.out;
      EXPECT_EQ(dir_.read("Hashes-img.dd-md5.csv"), hashes);
      EXPECT_EQ(dir_.read("Blocks-img.dd.blk"), map);
      EXPECT_FALSE(dir_.exists("Blocks-img.dd.blk.partial"));
      EXPECT_FALSE(dir_.exists("Blocks-img.dd.blk.partial.seal"));
      std::filesystem::remove(dir_.absolute("Hashes-img.dd-md5.csv"));
      std::filesystem::remove(dir_.absolute("Blocks-img.dd.blk"));
    }
  }
}

// A resume refused because the image no longer gives the last kept
// segment's digest leaves the partial map and its seal as they were, its
// blocks past the kept ones too.
TEST_F(BlockMap, ARefusedResumeLeavesThePartialMapAsItWas) {
  ASSERT_EQ(dir_.run({"calc", "-q", "-s", "2M", "--blocks", "img.dd", "md5"}).code, 0);
  std::string hashes = dir_.read("Hashes-img.dd-md5.csv"), map = dir_.read("Blocks-img.dd.blk");
  std::filesystem::remove(dir_.absolute("Hashes-img.dd-md5.csv"));
  std::filesystem::remove(dir_.absolute("Blocks-img.dd.blk"));
  dir_.patch("img.dd", 2 * MiB + 100, "#");  // in the second segment, the last one kept
  sealedRun run{"md5", 2 * MiB, static_cast<int64_t>(data_.size()), {"img.dd"}};
  for (const char* jobs : {"1", "3"}) {
    writeSealedPartial(dir_, run, "Hashes-img.dd-md5.csv.partial", linesOf(hashes, 2));
    std::string partial = map.substr(0, 48 + 70 * 8);
    writeSealedMap(dir_, run, "Blocks-img.dd.blk.partial", partial, 70);
    std::string seal = dir_.read("Blocks-img.dd.blk.partial.seal");
    runResult r = dir_.run({"calc", "-q", "-s", "2M", "--blocks", "--resume", "-j", jobs, "img.dd", "md5"});
    EXPECT_EQ(r.code, 255) << r.out;
    EXPECT_NE(r.out.find("cannot resume: "), std::string::npos) << r.out;
    EXPECT_EQ(dir_.read("Blocks-img.dd.blk.partial"), partial) << "--jobs " << jobs;
    EXPECT_EQ(dir_.read("Blocks-img.dd.blk.partial.seal"), seal) << "--jobs " << jobs;
    EXPECT_EQ(dir_.read("Hashes-img.dd-md5.csv.partial"), linesOf(hashes, 2));
  }
}

// Kept lines past the end of the partial map, or past the blocks its seal
// records, or none at all, cannot be continued: the run is refused and
// every file left as it was.
TEST_F(BlockMap, AResumedRunWithoutTheBlocksOfItsKeptLinesIsRefused) {
  ASSERT_EQ(dir_.run({"calc", "-q", "-s", "2M", "--blocks", "img.dd", "md5"}).code, 0);
  std::string hashes = dir_.read("Hashes-img.dd-md5.csv"), map = dir_.read("Blocks-img.dd.blk");
  std::filesystem::remove(dir_.absolute("Hashes-img.dd-md5.csv"));
  std::filesystem::remove(dir_.absolute("Blocks-img.dd.blk"));
  sealedRun run{"md5", 2 * MiB, static_cast<int64_t>(data_.size()), {"img.dd"}};
  writeSealedPartial(dir_, run, "Hashes-img.dd-md5.csv.partial", linesOf(hashes, 3));
  runResult r = dir_.run({"calc", "-q", "-s", "2M", "--blocks", "--resume", "img.dd", "md5"});
  EXPECT_EQ(r.code, 255);
  EXPECT_NE(r.out.find("cannot resume with --blocks: the interrupted run left no partial block map"),
            std::string::npos) << r.out;
  struct shortMap {
    size_t bytes;
    int64_t sealed;
  };
  for (const shortMap& m : {shortMap{48 + 40 * 8, 40}, shortMap{48 + 100 * 8, 40}}) {
    SCOPED_TRACE(std::to_string(m.bytes) + " map bytes, " + std::to_string(m.sealed) + " sealed");
    writeSealedMap(dir_, run, "Blocks-img.dd.blk.partial", map.substr(0, m.bytes), m.sealed);
    std::string seal = dir_.read("Blocks-img.dd.blk.partial.seal");
    r = dir_.run({"calc", "-q", "-s", "2M", "--blocks", "--resume", "img.dd", "md5"});
    EXPECT_EQ(r.code, 255);
    EXPECT_NE(r.out.find("holds fewer blocks than the partial hash files"), std::string::npos) << r.out;
    EXPECT_EQ(dir_.read("Blocks-img.dd.blk.partial"), map.substr(0, m.bytes));
    EXPECT_EQ(dir_.read("Blocks-img.dd.blk.partial.seal"), seal);
    EXPECT_EQ(dir_.read("Hashes-img.dd-md5.csv.partial"), linesOf(hashes, 3));
  }
}

// A partial map that its seal does not prove is refused with the reason,
// and every file is left as it was: no seal, a digest changed, the map cut
// short of its sealed blocks, another image's map (sealed over that image),
// this image's seal over another image's map, a hash file's seal in its
// place, a seal of other segments.
TEST_F(BlockMap, ADamagedOrSwappedPartialMapIsRefusedOnResume) {
  std::string other = sampleBytes(data_.size() + 1).substr(1);
  dir_.write("other.dd", other);
  ASSERT_EQ(dir_.run({"calc", "-q", "-s", "2M", "--blocks", "other.dd", "md5"}).code, 0);
  std::string otherMap = dir_.read("Blocks-other.dd.blk");
  ASSERT_EQ(dir_.run({"calc", "-q", "-s", "2M", "--blocks", "img.dd", "md5"}).code, 0);
  std::string hashes = dir_.read("Hashes-img.dd-md5.csv"), map = dir_.read("Blocks-img.dd.blk");
  ASSERT_NE(otherMap.substr(48, 8), map.substr(48, 8));
  std::filesystem::remove(dir_.absolute("Hashes-img.dd-md5.csv"));
  std::filesystem::remove(dir_.absolute("Blocks-img.dd.blk"));
  sealedRun run{"md5", 2 * MiB, static_cast<int64_t>(data_.size()), {"img.dd"}};
  sealedRun otherRun{"md5", 2 * MiB, static_cast<int64_t>(data_.size()), {"other.dd"}};
  sealedRun otherSegments{"md5", 4 * MiB, static_cast<int64_t>(data_.size()), {"img.dd"}};
  const std::string kept = map.substr(0, 48 + 70 * 8);
  std::string flipped = kept;
  flipped[48 + 20 * 8 + 3] ^= 0x10;
  const std::string changed = "cannot resume: Blocks-img.dd.blk.partial has been changed since it was written: "
                              "its first 70 blocks are not those its seal records";
  struct damage {
    const char* title;
    std::string map;
    std::string seal;  // empty: none
    std::string refusal;
  };
  const std::vector<damage> cases = {
      {"no seal", kept, "",
       "cannot resume: Blocks-img.dd.blk.partial has no seal (Blocks-img.dd.blk.partial.seal): nothing shows which "
       "image it was written for"},
      {"a digest changed", flipped, mapSealFor(dir_, run, kept, 70), changed},
      {"cut short", kept.substr(0, 48 + 50 * 8), mapSealFor(dir_, run, kept, 70), changed},
      {"another image's map", otherMap.substr(0, kept.size()), mapSealFor(dir_, otherRun, otherMap, 70),
       "cannot resume: img.dd is not the file or device Blocks-img.dd.blk.partial was written from, or it has "
       "changed since"},
      {"this seal, another map", otherMap.substr(0, kept.size()), mapSealFor(dir_, run, kept, 70), changed},
      {"a hash file's seal", kept, sealFor(dir_, run, linesOf(hashes, 2)),
       "cannot resume: line 6 of Blocks-img.dd.blk.partial.seal is not a line of a seal"},
      {"other segments", kept, mapSealFor(dir_, otherSegments, kept, 70),
       "cannot resume: Blocks-img.dd.blk.partial.seal is the seal of a run with another hash or segment size"},
  };
  for (const damage& c : cases) {
    SCOPED_TRACE(c.title);
    writeSealedPartial(dir_, run, "Hashes-img.dd-md5.csv.partial", linesOf(hashes, 2));
    std::string hashSeal = dir_.read("Hashes-img.dd-md5.csv.partial.seal");
    dir_.write("Blocks-img.dd.blk.partial", c.map);
    std::filesystem::remove(dir_.absolute("Blocks-img.dd.blk.partial.seal"));
    if (!c.seal.empty()) dir_.write("Blocks-img.dd.blk.partial.seal", c.seal);
    runResult r = dir_.run({"calc", "-q", "-s", "2M", "--blocks", "--resume", "img.dd", "md5"});
    EXPECT_EQ(r.code, 255) << r.out;
    EXPECT_NE(r.out.find("error: " + c.refusal + "\n"), std::string::npos) << r.out;
    EXPECT_EQ(dir_.read("Blocks-img.dd.blk.partial"), c.map);
    EXPECT_EQ(dir_.exists("Blocks-img.dd.blk.partial.seal"), !c.seal.empty());
    if (!c.seal.empty()) {
      EXPECT_EQ(dir_.read("Blocks-img.dd.blk.partial.seal"), c.seal);
    }
    EXPECT_EQ(dir_.read("Hashes-img.dd-md5.csv.partial"), linesOf(hashes, 2));
    EXPECT_EQ(dir_.read("Hashes-img.dd-md5.csv.partial.seal"), hashSeal);
    EXPECT_FALSE(dir_.exists("Blocks-img.dd.blk"));
  }
}

// The map's record: calc names it among its outputs with its SHA-256; a
// verify with it names the map it used, the runs of changed blocks and the
// Changed- file, in the case log and the JSON report.
TEST_F(BlockMap, TheCaseLogAndTheReportsNameTheMapAndTheChangedBlocks) {
  runResult calc = dir_.run({"calc", "-q", "-s", "2M", "--blocks", "-l", "case.log", "-r", "calc.json", "img.dd", "md5"});
  ASSERT_EQ(calc.code, 0) << calc.out;
  std::string mapSha = hexDigest("sha256", dir_.read("Blocks-img.dd.blk"));
  EXPECT_NE(dir_.read("case.log").find("\nblock map sha256: " + mapSha + "\n"), std::string::npos);
  nlohmann::json c = nlohmann::json::parse(dir_.read("calc.json"));
  bool listed = false;
  for (const auto& o : c["result"]["outputs"]) listed = listed || (o["role"] == "block map" && o["sha256"] == mapSha);
  EXPECT_TRUE(listed) << c["result"]["outputs"].dump();

  dir_.patch("img.dd", 3 * MiB + 10, "#");
  dir_.write("case.log", "");
  runResult r = dir_.run({"verify", "-q", "-l", "case.log", "-r", "v.json", "img.dd", "Hashes-img.dd-md5.csv"});
  EXPECT_EQ(r.code, 1) << r.out;
  std::string log = dir_.read("case.log");
  EXPECT_NE(log.find("\nblock map sha256: " + mapSha + "\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\nchanged blocks: Changed blocks: 1 in 1 ranges, listed in Changed-Diffs-Hashes-img.dd-md5.csv\n"),
            std::string::npos)
      << log;
  nlohmann::json v = nlohmann::json::parse(dir_.read("v.json"));
  EXPECT_EQ(v["blockMap"]["sha256"], mapSha);
  EXPECT_EQ(v["result"]["changedBlocks"].dump(), R"([{"endLba":6271,"startLba":6144}])");
  bool changed = false;
  for (const auto& o : v["result"]["outputs"]) {
    changed = changed || (o["role"] == "changed blocks" &&
                          o["sha256"] == hexDigest("sha256", dir_.read("Changed-Diffs-Hashes-img.dd-md5.csv")));
  }
  EXPECT_TRUE(changed) << v["result"]["outputs"].dump();
}

}  // namespace
