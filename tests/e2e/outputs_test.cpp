// The files a run writes, as one set, with the real binary: a log or an
// output named by another spelling of an output or an input is refused
// before anything is read and changes nothing; a .partial that another run
// holds is refused; a clean verify publishes an empty diff file. Every case
// runs with --jobs 1 and --jobs 0.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

#ifdef _WIN32
#include <windows.h>
#endif

#include "base/output_files.h"
#include "base/strings.h"
#include "e2e/run_util.h"
#include "testing/sample_digests.h"

namespace {

constexpr int64_t MiB = 1024 * 1024;

namespace fs = std::filesystem;

// A directory entry of that name, a dangling link too.
bool present(const runDir& d, const std::string& name) {
  return fs::exists(fs::symlink_status(d.absolute(name)));
}

// Another spelling of a name in the run's folder; it may make a folder or
// a link for it. forPrefix: it also spells an output prefix (-o), not only
// an existing file's name.
struct spelling {
  const char* label;
  std::function<std::string(const runDir&, const std::string&)> spell;
  bool forPrefix;
};

#ifdef _WIN32
// The 8.3 name the system keeps for an existing file's long name.
std::string shortName(const runDir& d, const std::string& n) {
  std::wstring full = fs::path(d.absolute(n)).wstring();
  std::wstring got(MAX_PATH, L'\0');
  DWORD length = GetShortPathNameW(full.c_str(), got.data(), MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return n;
  got.resize(length);
  return fs::path(got).filename().string();  // 8.3 names are ASCII
}
#endif

// The spellings table: every way the platform reaches one file by another
// name.
std::vector<spelling> spellings() {
  std::vector<spelling> table = {
      {"dot slash", [](const runDir&, const std::string& n) { return "./" + n; }, true},
      {"dot dot", [](const runDir& d, const std::string& n) { d.makeDir("sub"); return "sub/../" + n; }, true},
      {"hard link",
       [](const runDir& d, const std::string& n) {
         if (!present(d, "hard-" + n)) fs::create_hard_link(d.absolute(n), d.absolute("hard-" + n));
         return "hard-" + n;
       },
       false},
  };
#ifdef _WIN32
  table.push_back({"letter case", [](const runDir&, const std::string& n) { return upperCase(n); }, true});
  table.push_back({"trailing dot", [](const runDir&, const std::string& n) { return n + "."; }, false});
  table.push_back({"trailing space", [](const runDir&, const std::string& n) { return n + " "; }, false});
  table.push_back({"short name", shortName, false});
  table.push_back({"backslash dot dot", [](const runDir& d, const std::string& n) {
                     d.makeDir("sub");
                     return "sub\\..\\" + n;
                   }, true});
#else
  table.push_back({"linked folder", [](const runDir& d, const std::string& n) {
                     if (!present(d, "here")) d.symlink(".", "here");
                     return "here/" + n;
                   }, true});
  table.push_back({"symbolic link", [](const runDir& d, const std::string& n) {
                     if (!present(d, "alias-" + n)) d.symlink(n, "alias-" + n);
                     return "alias-" + n;
                   }, false});
#endif
  return table;
}

class Outputs : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    image_ = sampleBytes(5 * MiB + 300);
    dir_.write("img.dd", image_);
    dir_.write("Hashes-img.dd-md5.csv", expectedHashFile("md5", image_, 2 * MiB));
    dir_.write("Hashes-img.dd-md5.csv.partial", "a dead run's lines\r\n");
    dir_.write("Diffs-Hashes-img.dd-md5.csv", "4096,8191\r\n");
    dir_.write("case.log", "=== earlier record ===\n");
    dir_.write("run.json", "{}\n");
    dir_.write("run.json.partial", "{\n");
  }

  runResult run(std::vector<std::string> args) const {
    args.insert(args.end(), {"--jobs", GetParam()});
    return dir_.run(args);
  }

  // Every file and its content.
  std::map<std::string, std::string> snapshot() const {
    std::map<std::string, std::string> files;
    for (const std::string& name : dir_.entries()) {
      if (!dir_.isDir(name)) files[name] = dir_.read(name);
    }
    return files;
  }

  void expectRefused(const std::vector<std::string>& args, const std::string& message) {
    std::map<std::string, std::string> before = snapshot();
    runResult r = run(args);
    EXPECT_EQ(r.code, 255);
    EXPECT_EQ(r.out, "./quarnel: error: " + message + "\n") << "refused before anything is read";
    EXPECT_EQ(snapshot(), before) << "nothing changed";
  }

  runDir dir_;
  std::string image_;
};

std::string logIsAlso(const std::string& log, const std::string& other) {
  return "log file " + log + " is also " + other + ", refusing to append to it.";
}

// A log under another spelling of a hash file, a .partial, a diff file or
// an input would put the record into a result or into the evidence.
TEST_P(Outputs, ALogSpelledAsAnotherFileOfTheRunIsRefused) {
  struct kind {
    std::string name;
    std::vector<std::string> command;
  };
  const std::vector<kind> kinds = {
      {"Hashes-img.dd-md5.csv", {"calc", "img.dd", "md5", "-s", "2M"}},
      {"Hashes-img.dd-md5.csv.partial", {"calc", "img.dd", "md5", "-s", "2M"}},
      {"Diffs-Hashes-img.dd-md5.csv", {"verify", "img.dd", "Hashes-img.dd-md5.csv"}},
      {"img.dd", {"calc", "img.dd", "md5", "-s", "2M"}},
      {"Hashes-img.dd-md5.csv", {"verify", "img.dd", "Hashes-img.dd-md5.csv"}},
      {"run.json", {"calc", "img.dd", "md5", "-s", "2M", "-r", "run.json"}},
      {"run.json.partial", {"verify", "img.dd", "Hashes-img.dd-md5.csv", "-r", "run.json"}},
  };
  for (const spelling& s : spellings()) {
    for (const kind& k : kinds) {
      SCOPED_TRACE(std::string(s.label) + " of " + k.name + " in " + k.command[0]);
      std::string log = s.spell(dir_, k.name);
      std::vector<std::string> args = k.command;
      args.insert(args.end(), {"-l", log});
      expectRefused(args, logIsAlso(log, k.name));
    }
  }
}

// The other way round: an output spelled otherwise, the log plain.
TEST_P(Outputs, AnOutputSpelledAsTheLogIsRefused) {
  for (const spelling& s : spellings()) {
    if (!s.forPrefix) continue;
    SCOPED_TRACE(s.label);
    std::string prefix = s.spell(dir_, "pre");
    expectRefused({"calc", "img.dd", "md5", "-s", "2M", "-o", prefix, "-l", "pre-md5.csv"},
                  logIsAlso("pre-md5.csv", prefix + "-md5.csv"));
    expectRefused({"calc", "img.dd", "md5", "-s", "2M", "-o", prefix, "-l", "pre-md5.csv.partial"},
                  logIsAlso("pre-md5.csv.partial", prefix + "-md5.csv.partial"));
    std::string diff = s.spell(dir_, "x");
    expectRefused({"verify", "img.dd", "Hashes-img.dd-md5.csv", "-d", diff, "-l", "x.csv"},
                  logIsAlso("x.csv", diff + ".csv"));
    std::string report = s.spell(dir_, "r.json");
    expectRefused({"calc", "img.dd", "md5", "-s", "2M", "-r", report, "-l", "r.json.partial"},
                  logIsAlso("r.json.partial", report + ".partial"));
  }
}

// Two runs that would write the same names (two images of one base name
// hashed into one folder): the second meets the first one's .partial held
// and refuses it before reading, and the first run's file is untouched.
TEST_P(Outputs, APartialThatAnotherRunHoldsIsRefused) {
  dir_.makeDir("other");
  dir_.write("other/img.dd", sampleBytes(3 * MiB));
  Error err;
  std::unique_ptr<platform::heldFile> live = platform::createHeld(dir_.absolute("Hashes-img.dd-md5.csv.partial"), &err);
  ASSERT_TRUE(live) << *err;
  runResult r = run({"calc", "other/img.dd", "md5", "-s", "2M"});
  EXPECT_EQ(r.code, 255);
  EXPECT_EQ(r.out, "\n./quarnel: error: Hashes-img.dd-md5.csv.partial is being written by another run, refusing to "
                   "take it over\n");
  EXPECT_EQ(dir_.read("Hashes-img.dd-md5.csv"), expectedHashFile("md5", image_, 2 * MiB));
  live.reset();
  r = run({"calc", "other/img.dd", "md5", "-s", "2M"});
  EXPECT_EQ(r.code, 0) << "a dead run's .partial is replaced: " << r.out;
  EXPECT_EQ(dir_.read("Hashes-img.dd-md5.csv"), expectedHashFile("md5", sampleBytes(3 * MiB), 2 * MiB));
  EXPECT_FALSE(dir_.exists("Hashes-img.dd-md5.csv.partial"));
}

// A verify that ends with a verdict publishes its diff file: no diff file
// of an earlier run stands beside a clean verdict.
TEST_P(Outputs, ACleanVerifyLeavesNoStaleDiffFile) {
  std::string other = image_;
  other[3 * MiB] ^= 1;
  dir_.write("other.dd", other);
  runResult r = run({"verify", "other.dd", "Hashes-img.dd-md5.csv"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(dir_.read("Diffs-Hashes-img.dd-md5.csv"), "4096,8191\r\n");
  r = run({"verify", "img.dd", "Hashes-img.dd-md5.csv"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(dir_.read("Diffs-Hashes-img.dd-md5.csv"), "");
  EXPECT_FALSE(dir_.exists("Diffs-Hashes-img.dd-md5.csv.partial"));
}

// The default diff name is checked before the image is read: a name that
// cannot be replaced ends the run at once, without a progress line.
TEST_P(Outputs, AnUnwritableDefaultDiffNameIsReportedBeforeReading) {
  dir_.write("h2.csv", dir_.read("Hashes-img.dd-md5.csv"));
  dir_.write("Diffs-h2.csv/x", "");
  runResult r = run({"verify", "img.dd", "h2.csv"});
  EXPECT_EQ(r.code, 255);
  EXPECT_EQ(r.out.find("0 B /"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.rfind("./quarnel: error: ", 0), 0u) << r.out;
}

#ifdef _WIN32
// A program that shows the diff file (a spreadsheet) holds it open without
// the right to delete it, so it cannot be replaced: the run says so before
// it reads, and the verdict of a finished run is never lost to it.
TEST_P(Outputs, ADiffFileHeldOpenByAnotherProgramIsReportedBeforeReading) {
  const std::string diffs = "Diffs-Hashes-img.dd-md5.csv";
  for (DWORD share : {DWORD{0}, DWORD{FILE_SHARE_READ}, DWORD{FILE_SHARE_READ | FILE_SHARE_WRITE}}) {
    SCOPED_TRACE(share);
    HANDLE viewer = CreateFileW(fs::path(dir_.absolute(diffs)).c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(viewer, INVALID_HANDLE_VALUE);
    runResult r = run({"verify", "img.dd", "Hashes-img.dd-md5.csv"});
    CloseHandle(viewer);
    EXPECT_EQ(r.code, 255);
    EXPECT_EQ(r.out.rfind("./quarnel: error: open " + diffs + ": ", 0), 0u) << r.out;
    EXPECT_EQ(dir_.read(diffs), "4096,8191\r\n") << "left as it was";
    EXPECT_FALSE(dir_.exists(diffs + ".partial"));
  }
  runResult r = run({"verify", "img.dd", "Hashes-img.dd-md5.csv"});
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(dir_.read(diffs), "");
}
#endif

INSTANTIATE_TEST_SUITE_P(Jobs, Outputs, ::testing::Values("1", "0"));

}  // namespace
