// --media from the command line: split raw images made by split(1) and EWF
// images made by ewfacquire from the same raw image give the raw image's
// hash files byte for byte, verify against its hash file, and a changed
// sector is found across formats. Damage, gaps and what is no disk are
// refused in one line.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "e2e/run_util.h"
#include "e2e/seal_util.h"
#include "testing/sample_digests.h"
#include "testing/text_lines.h"

namespace {

constexpr int64_t MiB = 1024 * 1024;

// A disk with data, a run of zeros (EWF stores them as empty blocks) and
// data again; 512-byte sectors.
std::string diskBytes() {
  std::string d = sampleBytes(7 * MiB);
  std::fill(d.begin() + 2 * MiB, d.begin() + 4 * MiB, '\0');
  return d;
}

// Runs a shell command in dir, which must succeed.
void sh(const runDir& dir, const std::string& command) {
  runResult r = dir.runProgram("/bin/sh", {"sh", "-c", command});
  ASSERT_EQ(r.code, 0) << command << "\n" << r.out << r.err;
}

struct form {
  const char* title;
  std::string make;  // shell command that makes it from disk.raw
  std::string name;  // the name given to quarnel
};

const std::vector<form>& forms() {
  static const std::vector<form> all = {
      {"E01 uncompressed", "ewfacquire -u -q -c none -t ev disk.raw", "ev.E01"},
      {"E01 compressed", "ewfacquire -u -q -c best -t ev disk.raw", "ev.E01"},
      {"E01 compressed, segments of 1 MiB", "ewfacquire -u -q -c fast -S 1MiB -t ev disk.raw", "ev.E01"},
      {"split, numeric", "split -b 1500000 -d -a 3 --numeric-suffixes=1 disk.raw disk.", "disk.001"},
      {"split, numeric from zero", "split -b 1500000 -d -a 3 disk.raw disk.", "disk.000"},
      {"split, alphabetic", "split -b 3M disk.raw disk.", "disk.aa"},
      {"split, its default names", "split -b 1500000 disk.raw", "xaa"},
      {"split -d, its default names", "split -b 1500000 -d disk.raw", "x00"},
      {"split -d, a dotted prefix", "split -b 1500000 -d disk.raw disk.raw.", "disk.raw.00"},
  };
  return all;
}

class Media : public ::testing::Test {
 protected:
  void SetUp() override {
    disk_ = diskBytes();
    dir_.write("disk.raw", disk_);
    runResult r = dir_.run({"calc", "disk.raw", "md5", "-s", "2M"});
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    rawHashes_ = dir_.read("Hashes-disk.raw-md5.csv");
  }
  runDir dir_;
  std::string disk_;
  std::string rawHashes_;
};

// The hash file of each form equals the raw image's; the raw image's hash
// file verifies against each form, with one reader and with a worker per
// core.
TEST_F(Media, EveryFormHashesAsTheRawImage) {
  for (const form& f : forms()) {
    SCOPED_TRACE(f.title);
    runDir dir;
    dir.write("disk.raw", disk_);
    dir.write("Hashes-disk.raw-md5.csv", rawHashes_);
    sh(dir, f.make);
    for (const char* jobs : {"1", "0"}) {
      SCOPED_TRACE(jobs);
      runResult calc = dir.run({"calc", f.name, "md5", "-s", "2M", "--media", "-j", jobs});
      ASSERT_EQ(calc.code, 0) << calc.out << calc.err;
      EXPECT_EQ(dir.read("Hashes-" + f.name + "-md5.csv"), rawHashes_);
      runResult verify = dir.run({"verify", "-m", f.name, "Hashes-disk.raw-md5.csv", "--jobs", jobs});
      EXPECT_EQ(verify.code, 0) << verify.out << verify.err;
      EXPECT_TRUE(hasLine(verify.out, "Number of different segments: 0. ")) << verify.out;
    }
  }
}

// The jobs field of a case log.
std::string jobsOf(const std::string& log) {
  for (const std::string& line : linesOf(log)) {
    if (line.starts_with("jobs: ")) return line.substr(6);
  }
  return "<none>";
}

// What a jobs field says of the storage: where auto measured it, the
// storage measured (the figures, and so the number chosen, are the run's).
std::string storageMeasured(const std::string& jobs) {
  return std::regex_replace(jobs, std::regex("^[0-9]+ \\(auto: measured .* sequential on "), "measured on ");
}

// The disk inside an EWF image of several segment files is resumed as a
// plain image is: the kept lines of an interrupted run over ev.E01 are
// continued to the raw image's hash file, whatever the jobs. --jobs auto
// asks about every segment file: here they lie beside the raw image, and
// auto chooses as it does for the raw image.
TEST_F(Media, AnEwfImageIsResumedAndAutoAsksItsSegmentFiles) {
  sh(dir_, "ewfacquire -u -q -c fast -S 1MiB -t ev disk.raw");
  size_t second = rawHashes_.find("\r\n", rawHashes_.find("\r\n") + 2) + 2;
  for (const char* jobs : {"1", "2", "auto"}) {
    SCOPED_TRACE(std::string("--jobs ") + jobs);
    sealedRun run{"md5", 2 * MiB, static_cast<int64_t>(disk_.size()), {}};
    for (const std::string& name : dir_.entries()) {
      if (name.starts_with("ev.E")) run.sources.push_back(name);
    }
    std::sort(run.sources.begin(), run.sources.end());
    writeSealedPartial(dir_, run, "Hashes-ev.E01-md5.csv.partial", rawHashes_.substr(0, second) + "ab");
    dir_.write("case.log", "");
    runResult r = dir_.run({"calc", "ev.E01", "md5", "-s", "2M", "-m", "--resume", "-j", jobs, "-l", "case.log"});
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_TRUE(r.out.starts_with("Resuming from sector 8192: 2 of 4 segments kept, the last one is hashed again.\n"))
        << r.out;
    EXPECT_EQ(dir_.read("Hashes-ev.E01-md5.csv"), rawHashes_);
    if (std::string(jobs) != "auto") continue;
    std::string fromE01 = jobsOf(dir_.read("case.log"));
    dir_.write("case.log", "");
    ASSERT_EQ(dir_.run({"calc", "disk.raw", "md5", "-s", "2M", "-l", "case.log"}).code, 0);
    EXPECT_EQ(storageMeasured(fromE01), storageMeasured(jobsOf(dir_.read("case.log"))));
  }
}

// A sector changed in the raw image after the E01 was made: verifying the
// E01's hash file against the raw image names that sector's segment.
TEST_F(Media, ChangedSectorIsFoundAcrossFormats) {
  sh(dir_, "ewfacquire -u -q -c best -S 1MiB -t ev disk.raw");
  ASSERT_EQ(dir_.run({"calc", "ev.E01", "md5", "-s", "2M", "-m"}).code, 0);
  dir_.patch("disk.raw", 5 * MiB + 512 * 3, "changed");
  for (const char* jobs : {"1", "0"}) {
    SCOPED_TRACE(jobs);
    runResult r = dir_.run({"verify", "disk.raw", "Hashes-ev.E01-md5.csv", "-j", jobs});
    EXPECT_EQ(r.code, 1) << r.out << r.err;
    EXPECT_EQ(dir_.read("Diffs-Hashes-ev.E01-md5.csv"), "8192,12287\r\n");
  }
}

// --whole compares the digests that ewfacquire stored with the computed
// ones; the case log records both.
TEST_F(Media, WholeComparesTheStoredDigests) {
  sh(dir_, "ewfacquire -u -q -c fast -d sha1 -t ev disk.raw");
  runResult r = dir_.run({"calc", "ev.E01", "md5", "sha1", "-s", "2M", "-m", "-w", "-l", "case.log"});
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_TRUE(hasLine(r.out, "stored md5 matches")) << r.out;
  EXPECT_TRUE(hasLine(r.out, "stored sha1 matches")) << r.out;
  std::string log = dir_.read("case.log");
  EXPECT_TRUE(hasLine(log, "stored md5: " + hexDigest("md5", disk_))) << log;
  EXPECT_TRUE(hasLine(log, "stored md5 check: matches")) << log;
  EXPECT_TRUE(hasLine(log, "whole md5: " + hexDigest("md5", disk_))) << log;
  EXPECT_TRUE(hasLine(log, "media: EWF image of 1 segment file, ev.E01 to ev.E01, 512 bytes per sector")) << log;
  runResult v = dir_.run({"verify", "ev.E01", "Hashes-disk.raw-md5.csv", "-m", "-w"});
  EXPECT_EQ(v.code, 0) << v.out << v.err;
  EXPECT_TRUE(hasLine(v.out, "stored md5 matches")) << v.out;
}

// A flipped byte inside a compressed chunk: a read error naming the chunk's
// sectors, no hash file under its finished name, never a digest.
TEST_F(Media, DamagedChunkIsAReadErrorNamingItsSectors) {
  sh(dir_, "ewfacquire -u -q -c best -b 64 -t ev disk.raw");
  std::string e01 = dir_.read("ev.E01");
  size_t inside = e01.find("sectors") + 76 + 40 * 32768;
  dir_.patch("ev.E01", static_cast<int64_t>(inside), std::string(1, static_cast<char>(e01[inside] ^ 0x01)));
  for (const char* jobs : {"1", "0"}) {
    SCOPED_TRACE(jobs);
    runResult r = dir_.run({"calc", "ev.E01", "md5", "-m", "-s", "2M", "-j", jobs});
    EXPECT_EQ(r.code, 255);
    std::smatch m;
    std::regex error("quarnel: error: read ev\\.E01 at sector ([0-9]+) \\(byte ([0-9]+)\\): chunk checksum error "
                     "in sectors ([0-9]+)-([0-9]+) \\(incomplete hash files kept: Hashes-ev\\.E01-md5\\.csv\\.partial\\)\n$");
    ASSERT_TRUE(std::regex_search(r.out, m, error)) << r.out << r.err;
    int64_t first = std::stoll(m[3]);
    EXPECT_EQ(std::stoll(m[1]), first);
    EXPECT_EQ(std::stoll(m[2]), first * 512);
    EXPECT_EQ(first % 64, 0);
    EXPECT_EQ(std::stoll(m[4]), first + 63);
    EXPECT_FALSE(dir_.exists("Hashes-ev.E01-md5.csv"));
  }
}

struct refusal {
  const char* title;
  std::vector<std::pair<std::string, std::string>> files;
  std::vector<std::string> args;
  std::string line;
};

TEST(MediaRefusal, RefusedInOneLineBeforeAnyReading) {
  const std::string later = "it is a later part of the split image ";
  const std::vector<refusal> cases = {
      {"missing middle part", {{"d.001", "aaaa"}, {"d.002", "bbbb"}, {"d.004", "dddd"}}, {"calc", "d.001", "md5", "-m"},
       "./quarnel: error: split image d.001 has a gap: part d.003 is missing, but d.004 exists\n"},
      {"empty middle part", {{"d.aa", "aaaa"}, {"d.ab", ""}, {"d.ac", "cccc"}}, {"verify", "-m", "d.aa", "h.csv"},
       "./quarnel: error: part d.ab of split image d.aa is empty\n"},
      {"later part named", {{"d.001", "aaaa"}, {"d.002", "bbbb"}}, {"calc", "d.002", "md5", "-m"},
       "./quarnel: error: cannot read d.002 as a disk: it is a later part of the split image d.001; name its first "
       "part\n"},
      {"part from one beside a part from zero", {{"disk.000", "aaaa"}, {"disk.001", "bbbb"}, {"disk.002", "cccc"}},
       {"calc", "disk.001", "md5", "-m"},
       "./quarnel: error: cannot read disk.001 as a disk: " + later + "disk.000; name its first part\n"},
      {"later part of split's default names", {{"xaa", "aaaa"}, {"xab", "bbbb"}}, {"verify", "-m", "xab", "h.csv"},
       "./quarnel: error: cannot read xab as a disk: " + later + "xaa; name its first part\n"},
      {"gap in split's default names", {{"xaa", "aaaa"}, {"xab", "bbbb"}, {"xad", "dddd"}},
       {"calc", "xaa", "md5", "-m"},
       "./quarnel: error: split image xaa has a gap: part xac is missing, but xad exists\n"},
      {"gap after the first part from zero", {{"disk.000", "aaaa"}, {"disk.002", "cccc"}},
       {"calc", "disk.000", "md5", "-m"},
       "./quarnel: error: split image disk.000 has a gap: part disk.001 is missing, but disk.002 exists\n"},
      {"container that is no EWF image", {{"c.aff", "AFF10\r\n\0 and more"}}, {"calc", "c.aff", "md5", "-m"},
       "./quarnel: error: cannot read c.aff as a disk: it is not an EWF image or a split raw image\n"},
  };
  for (const refusal& c : cases) {
    SCOPED_TRACE(c.title);
    runDir dir;
    for (const auto& [name, bytes] : c.files) dir.write(name, bytes);
    dir.write("h.csv", "00000000000000000000000000000000,0,0\r\n");
    std::vector<std::string> before = dir.entries();
    runResult r = dir.run(c.args);
    EXPECT_EQ(r.code, 255);
    EXPECT_EQ(r.out, c.line);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(dir.entries(), before);
  }
}

// --media asks nothing: the container prompt is for reading raw bytes.
// Without it the prompt stands as before; plain files read the same.
TEST_F(Media, NoPromptWithMediaAndPlainFilesAsBefore) {
  sh(dir_, "ewfacquire -u -q -t ev disk.raw");
  runResult asked = dir_.run({"calc", "ev.E01", "md5", "-s", "2M"}, "n\n");
  EXPECT_EQ(asked.code, 0);
  EXPECT_NE(asked.out.find("will be interpreted as a raw file"), std::string::npos) << asked.out;
  EXPECT_FALSE(dir_.exists("Hashes-ev.E01-md5.csv"));
  runResult media = dir_.run({"calc", "ev.E01", "md5", "-s", "2M", "-m"}, "");
  EXPECT_EQ(media.code, 0) << media.out;
  EXPECT_EQ(media.out.find("interpreted"), std::string::npos);
  runResult raw = dir_.run({"calc", "disk.raw", "md5", "-s", "2M", "-m", "-o", "again"});
  EXPECT_EQ(raw.code, 0);
  EXPECT_EQ(dir_.read("again-md5.csv"), rawHashes_);
}

// Disk images that no one here made: Debian's forensics samples, converted
// to EWF by ewfacquire, hash as their raw images.
TEST(MediaSlow, ForensicsSamplesAsEwf) {
  for (const char* sample : {"fs.ntfs", "fs.vfat", "fs.exfat", "fs.ext4", "fs.multiple"}) {
    SCOPED_TRACE(sample);
    std::string xz = std::string("/usr/share/forensics-samples/") + sample + ".xz";
    runDir dir;
    sh(dir, "xz -dc " + xz + " >" + sample + " && ewfacquire -u -q -c fast -S 20MiB -t ev " + sample);
    ASSERT_EQ(dir.run({"calc", sample, "sha1", "-s", "4M"}).code, 0);
    runResult r = dir.run({"calc", "ev.E01", "sha1", "-s", "4M", "-m", "-j", "0"});
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(dir.read("Hashes-ev.E01-sha1.csv"), dir.read(std::string("Hashes-") + sample + "-sha1.csv"));
  }
}

}  // namespace
