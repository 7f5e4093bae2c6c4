// calc --resume from the command line: partial files cut at several points
// (inside the first segment, between segments, torn in the last one, every
// line) are continued to the files of an uninterrupted run, byte for byte,
// whatever --jobs; the console and the case log say where the run resumed.
// A partial file of another image is refused and left as it was; without
// partial files the run starts from the beginning and says so; --whole is
// refused. A partial file is resumed only with its seal, over the image the
// seal names, unchanged, with the lines it seals: an image written or
// replaced since, a part of a split image changed, a line edited or two
// lines' digests swapped are refused, and every file is left as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>

#include "e2e/run_util.h"
#include "e2e/seal_util.h"
#include "testing/sample_digests.h"

namespace {

constexpr int64_t MiB = 1024 * 1024;

std::string linesOf(const std::string& file, size_t count) {
  size_t end = 0;
  for (size_t i = 0; i < count; i++) end = file.find("\r\n", end) + 2;
  return file.substr(0, end);
}

// The value of the first field key in a case log.
std::string logField(const std::string& log, const std::string& key) {
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with(key + ": ")) return line.substr(key.size() + 2);
  }
  return "<none>";
}

class Resume : public ::testing::Test {
 protected:
  void SetUp() override {
    data_ = sampleBytes(7 * MiB + 1000);  // four segments of 2 MiB
    dir_.write("img.dd", data_);
  }
  std::string reference(const std::string& hash) const { return expectedHashFile(hash, data_, 2 * MiB); }
  sealedRun sealed(const std::string& hash, std::vector<std::string> sources = {"img.dd"}) const {
    return {hash, 2 * MiB, static_cast<int64_t>(data_.size()), std::move(sources)};
  }
  runDir dir_;
  std::string data_;
};

struct cutCase {
  const char* title;
  size_t lines;       // whole lines left in each partial file
  size_t tornBytes;   // bytes of the next line after them
  std::string console;
  std::string log;
};

TEST_F(Resume, PartialFilesAreContinuedToTheFilesOfAnUninterruptedRun) {
  const cutCase cases[] = {
      {"inside the first segment", 0, 10, "No whole line in the partial hash files: starting from the beginning.",
       "no: no whole line in the partial hash files, started from the beginning"},
      {"between segments", 2, 0, "Resuming from sector 8192: 2 of 4 segments kept, the last one is hashed again.",
       "from sector 8192 (2 of 4 segments kept)"},
      {"in the last segment, a torn line", 3, 41,
       "Resuming from sector 12288: 3 of 4 segments kept, the last one is hashed again.",
       "from sector 12288 (3 of 4 segments kept)"},
      {"every line", 4, 0, "Resuming from sector 14338: 4 of 4 segments kept, the last one is hashed again.",
       "from sector 14338 (4 of 4 segments kept)"},
  };
  const std::vector<std::vector<std::string>> hashSets = {{"md5"}, {"sha1", "sha512"}};
  for (const cutCase& c : cases) {
    for (const std::vector<std::string>& hashes : hashSets) {
      for (const char* jobs : {"1", "3"}) {
        SCOPED_TRACE(std::string(c.title) + ", " + hashes[0] + ", --jobs " + jobs);
        for (const std::string& h : hashes) {
          std::string full = reference(h);
          std::string kept = linesOf(full, c.lines);
          writeSealedPartial(dir_, sealed(h), "Hashes-img.dd-" + h + ".csv.partial",
                             kept + full.substr(kept.size(), c.tornBytes));
        }
        std::vector<std::string> args = {"calc", "img.dd", "-s", "2M", "--resume", "-j", jobs, "-l", "case.log"};
        args.insert(args.begin() + 2, hashes.begin(), hashes.end());
        dir_.write("case.log", "");
        runResult r = dir_.run(args);
        ASSERT_EQ(r.code, 0) << r.out;
        EXPECT_TRUE(r.out.starts_with(c.console + "\n")) << r.out;
        for (const std::string& h : hashes) {
          EXPECT_EQ(dir_.read("Hashes-img.dd-" + h + ".csv"), reference(h)) << h;
          EXPECT_FALSE(dir_.exists("Hashes-img.dd-" + h + ".csv.partial")) << h;
          EXPECT_FALSE(dir_.exists("Hashes-img.dd-" + h + ".csv.partial.seal")) << h;
        }
        std::string log = dir_.read("case.log");
        EXPECT_EQ(logField(log, "resumed"), c.log);
        int64_t from = c.lines > 0 ? int64_t(c.lines - 1) * 2 * MiB : 0;
        EXPECT_EQ(logField(log, "bytes read"), std::to_string(int64_t(data_.size()) - from));
      }
    }
  }
}

TEST_F(Resume, WithoutPartialFilesTheRunStartsFromTheBeginningAndSaysSo) {
  runResult r = dir_.run({"calc", "img.dd", "md5", "-s", "2M", "--resume"});
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(r.out.starts_with("No partial hash file to resume from: starting from the beginning.\n")) << r.out;
  EXPECT_EQ(dir_.read("Hashes-img.dd-md5.csv"), reference("md5"));
}

TEST_F(Resume, APartialFileOfAnotherImageIsRefusedAndLeftAsItWas) {
  std::string other = expectedHashFile("md5", sampleBytes(7 * MiB + 1000, 5), 2 * MiB);
  // A seal that names this image: what a device written between the runs leaves.
  writeSealedPartial(dir_, sealed("md5"), "Hashes-img.dd-md5.csv.partial", linesOf(other, 2));
  std::string seal = dir_.read("Hashes-img.dd-md5.csv.partial.seal");
  runResult r = dir_.run({"calc", "img.dd", "md5", "-s", "2M", "--resume"});
  EXPECT_EQ(r.code, 255);
  EXPECT_TRUE(r.out.ends_with("\n./quarnel: error: cannot resume: Hashes-img.dd-md5.csv.partial was not written "
                              "for this image: sectors 4096 to 8191 hash differently (incomplete hash files kept: "
                              "Hashes-img.dd-md5.csv.partial)\n"))
      << r.out;
  EXPECT_EQ(dir_.read("Hashes-img.dd-md5.csv.partial"), linesOf(other, 2));
  EXPECT_EQ(dir_.read("Hashes-img.dd-md5.csv.partial.seal"), seal);
  EXPECT_FALSE(dir_.exists("Hashes-img.dd-md5.csv"));

  dir_.write("Hashes-img.dd-md5.csv.partial", linesOf(reference("md5"), 2));
  r = dir_.run({"calc", "img.dd", "md5", "-s", "4M", "--resume"});
  EXPECT_EQ(r.code, 255);
  EXPECT_EQ(r.out, "\n./quarnel: error: cannot resume: Hashes-img.dd-md5.csv.partial was not written with segments "
                   "of 4194304 bytes over this image\n");
  EXPECT_EQ(dir_.read("Hashes-img.dd-md5.csv.partial"), linesOf(reference("md5"), 2));
}

// The disk inside a split image is resumed like any image: its parts are
// read from the resume point on, and the jobs asked for make no
// difference.
TEST_F(Resume, TheDiskInsideASplitImageIsResumed) {
  dir_.write("disk.001", data_.substr(0, 3 * MiB));
  dir_.write("disk.002", data_.substr(3 * MiB));
  const std::string name = "Hashes-disk.001-md5.csv";
  for (const char* jobs : {"1", "2"}) {
    SCOPED_TRACE(std::string("--jobs ") + jobs);
    writeSealedPartial(dir_, sealed("md5", {"disk.001", "disk.002"}), name + ".partial",
                       linesOf(reference("md5"), 2) + "ab");
    runResult r = dir_.run({"calc", "disk.001", "md5", "-s", "2M", "--media", "--resume", "-j", jobs});
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(r.out.starts_with("Resuming from sector 8192: 2 of 4 segments kept, the last one is hashed again.\n"))
        << r.out;
    EXPECT_EQ(dir_.read(name), reference("md5"));
  }
}

// What an interrupted run cannot have left for a resumed one is refused
// before anything is read or written.
TEST_F(Resume, ResumeWithWholeOrZeroedSectorsIsRefused) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--whole"}, "cannot resume with --whole: a whole image digest needs the whole image read."},
      {{"--bad-sectors=zero"},
       "cannot resume with --bad-sectors=zero: the sectors an interrupted run read as zeros are not recorded."},
  };
  dir_.write("Hashes-img.dd-md5.csv.partial", linesOf(reference("md5"), 2));
  for (const auto& [extra, message] : cases) {
    SCOPED_TRACE(extra[0]);
    std::vector<std::string> args = {"calc", "img.dd", "md5", "-s", "2M", "--resume"};
    args.insert(args.end(), extra.begin(), extra.end());
    runResult r = dir_.run(args);
    EXPECT_EQ(r.code, 255);
    EXPECT_EQ(r.out, "./quarnel: error: " + message + "\n");
    EXPECT_EQ(dir_.read("Hashes-img.dd-md5.csv.partial"), linesOf(reference("md5"), 2));
  }
}

// The partial file is taken over as the file it is: a link in its place is
// not followed, and the file it leads to stays as it was.
TEST_F(Resume, APartialFileThatIsALinkIsRefused) {
  dir_.write("elsewhere.csv", linesOf(reference("md5"), 2));
  // Symbolic links need a privilege on Windows (and Wine has none).
  std::error_code ec;
  std::filesystem::create_symlink("elsewhere.csv", dir_.absolute("Hashes-img.dd-md5.csv.partial"), ec);
  if (ec) GTEST_SKIP() << "no symbolic links here";
  runResult r = dir_.run({"calc", "img.dd", "md5", "-s", "2M", "--resume"});
  EXPECT_EQ(r.code, 255);
  EXPECT_EQ(r.out, "\n./quarnel: error: Hashes-img.dd-md5.csv.partial is a symbolic link, refusing to follow it\n");
  EXPECT_EQ(dir_.read("elsewhere.csv"), linesOf(reference("md5"), 2));
  EXPECT_FALSE(dir_.exists("Hashes-img.dd-md5.csv"));
}

// The reports of a resumed run list every segment of the hash files, the
// kept ones too, as those of an uninterrupted run do.
TEST_F(Resume, TheReportsOfAResumedRunListEverySegment) {
  runResult r = dir_.run({"calc", "img.dd", "md5", "-s", "2M", "-o", "whole", "--report", "whole.json"});
  ASSERT_EQ(r.code, 0) << r.out;
  writeSealedPartial(dir_, sealed("md5"), "Hashes-img.dd-md5.csv.partial", linesOf(reference("md5"), 2) + "0123");
  r = dir_.run({"calc", "img.dd", "md5", "-s", "2M", "--resume", "--report", "resumed.json"});
  ASSERT_EQ(r.code, 0) << r.out;
  std::string whole = dir_.read("whole.json"), resumed = dir_.read("resumed.json");
  size_t at = whole.find("\"ranges\":[");
  ASSERT_NE(at, std::string::npos) << whole;
  std::string ranges = whole.substr(at, whole.find(']', at) - at);
  EXPECT_EQ(std::count(ranges.begin(), ranges.end(), '\n'), 5) << ranges;
  EXPECT_NE(resumed.find(ranges), std::string::npos) << resumed;
}

// Swaps the digests of lines a and b (from 1) of a hash file.
std::string swapDigests(std::string file, size_t a, size_t b) {
  size_t at = linesOf(file, a - 1).size(), bt = linesOf(file, b - 1).size(), length = file.find(',', at) - at;
  std::string first = file.substr(at, length);
  file.replace(at, length, file.substr(bt, length));
  file.replace(bt, length, first);
  return file;
}

struct changeCase {
  const char* title;
  std::function<void(const runDir&)> change;  // what happens between the runs
  std::string error;
};

// Every file of the directory but the case log, by name.
std::map<std::string, std::string> filesOf(const runDir& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    std::string name = entry.path().filename().string();
    if (name != "quarnel" && name != "quarnel.exe") files[name] = dir.read(name);
  }
  return files;
}

TEST_F(Resume, ASealedPartialFileOfAnImageChangedSinceOrWithChangedLinesIsRefused) {
  const std::string md5 = reference("md5");
  const changeCase cases[] = {
      {"a byte of a kept segment written", [](const runDir& d) { d.patch("img.dd", MiB + 7, "x"); },
       "cannot resume: img.dd is not the file or device Hashes-img.dd-md5.csv.partial was written from, or it has "
       "changed since"},
      {"another file of the same size and name",
       [this](const runDir& d) {
         std::filesystem::remove(d.absolute("img.dd"));
         d.write("img.dd", data_);
       },
       "cannot resume: img.dd is not the file or device Hashes-img.dd-md5.csv.partial was written from, or it has "
       "changed since"},
      {"an edited early line",
       [md5](const runDir& d) {
         std::string partial = linesOf(md5, 3);
         partial[0] = partial[0] == 'a' ? 'b' : 'a';
         d.write("Hashes-img.dd-md5.csv.partial", partial);
       },
       "cannot resume: Hashes-img.dd-md5.csv.partial has been changed since it was written: its first 3 lines are "
       "not those its seal records"},
      {"the digests of two lines swapped",
       [md5](const runDir& d) { d.write("Hashes-img.dd-md5.csv.partial", swapDigests(linesOf(md5, 3), 1, 2)); },
       "cannot resume: Hashes-img.dd-md5.csv.partial has been changed since it was written: its first 3 lines are "
       "not those its seal records"},
      {"the seal removed", [](const runDir& d) { std::filesystem::remove(d.absolute("Hashes-img.dd-md5.csv.partial.seal")); },
       "cannot resume: Hashes-img.dd-md5.csv.partial has no seal (Hashes-img.dd-md5.csv.partial.seal): nothing "
       "shows which image it was written for"},
  };
  for (const changeCase& c : cases) {
    for (const char* jobs : {"1", "3"}) {
      SCOPED_TRACE(std::string(c.title) + ", --jobs " + jobs);
      dir_.write("img.dd", data_);
      writeSealedPartial(dir_, sealed("md5"), "Hashes-img.dd-md5.csv.partial", linesOf(md5, 3));
      c.change(dir_);
      std::map<std::string, std::string> before = filesOf(dir_);
      runResult r = dir_.run({"calc", "img.dd", "md5", "-s", "2M", "--resume", "-j", jobs});
      EXPECT_EQ(r.code, 255);
      EXPECT_EQ(r.out, "\n./quarnel: error: " + c.error + "\n");
      EXPECT_EQ(changedSince(before, filesOf(dir_)), std::vector<std::string>{}) << "every file left as it was";
    }
  }
}

// With --media every part is named in the seal: a part written or replaced
// since refuses the run.
TEST_F(Resume, TheDiskInsideASplitImageIsRefusedWhenAPartChanged) {
  const std::string name = "Hashes-disk.001-md5.csv.partial";
  const std::vector<std::pair<const char*, std::function<void(const runDir&)>>> changes = {
      {"a byte of the second part written", [](const runDir& d) { d.patch("disk.002", 5, "x"); }},
      {"the first part replaced",
       [this](const runDir& d) {
         std::filesystem::remove(d.absolute("disk.001"));
         d.write("disk.001", data_.substr(0, 3 * MiB));
       }},
  };
  const char* const parts[] = {"disk.002", "disk.001"};
  for (size_t i = 0; i < changes.size(); i++) {
    for (const char* jobs : {"1", "2"}) {
      SCOPED_TRACE(std::string(changes[i].first) + ", --jobs " + jobs);
      dir_.write("disk.001", data_.substr(0, 3 * MiB));
      dir_.write("disk.002", data_.substr(3 * MiB));
      writeSealedPartial(dir_, sealed("md5", {"disk.001", "disk.002"}), name, linesOf(reference("md5"), 2));
      changes[i].second(dir_);
      std::map<std::string, std::string> before = filesOf(dir_);
      runResult r = dir_.run({"calc", "disk.001", "md5", "-s", "2M", "--media", "--resume", "-j", jobs});
      EXPECT_EQ(r.code, 255);
      EXPECT_EQ(r.out, "\n./quarnel: error: cannot resume: " + std::string(parts[i]) +
                           " is not the file or device Hashes-disk.001-md5.csv.partial was written from, or it has "
                           "changed since\n");
      EXPECT_EQ(changedSince(before, filesOf(dir_)), std::vector<std::string>{}) << "every file left as it was";
    }
  }
}

}  // namespace
