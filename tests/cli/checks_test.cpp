/*
 * Exercises the checks made on arguments before a command runs: hash names, segment size, output
 * paths, the input's status and structure, container extensions and diff file names. A failing
 * check ends in a fatal report, so the calls run inside reportOf and its result is compared with
 * the whole expected line, or with kNoReport when the check must pass. File checks use a scratch
 * directory where the disk itself matters and fakeInput where the reads and seeks have to be
 * counted. Questions to the user go through a scripted console.
 */
#include "cli/checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "base/fatal.h"
#include "base/file_system.h"
#include "base/process.h"
#include "cli/bytesize.h"
#include "cli/container_ext.h"
#include "cli/output_names.h"
#include "engine/hash_registry.h"
#include "testing/system_text.h"
#include "testing/fake_input.h"
#include "testing/fatal_catcher.h"
#include "testing/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

// The message is placed as it is, so the trailing blank in the hash name reports below is part of
// what the checks must print.
std::string reportLine(const std::string& message) { return "quarnel: error: " + message + "\n"; }

// Inheriting the catcher keeps it in place for the whole of each test and lets the test bodies
// call reportOf directly.
class Checks : public ::testing::Test, protected fatalCatcher {};

// A fresh directory per test, removed afterwards. Paths are written with
// '/', as the checks clean them, whatever the platform's own separator.
class FileChecks : public Checks {
 protected:
  // The directory in the form the checks print.
  std::string root() const { return fs::path(scratch_.path()).generic_string(); }
  std::string path(const std::string& name) const { return root() + "/" + name; }

  void writeFile(const std::string& name, const std::string& content) const { scratch_.write(name, content); }

  scratchDir scratch_;
};

TEST_F(Checks, HashNames) {
  const std::string allowed = "md5, sha1, sha224, sha256, sha384, sha512";
  struct hashCase {
    std::vector<std::string> given;
    std::vector<std::string> after;  // the list after the check, when it passes
    std::string report;
  };
  // The number of names is judged before the names: x, y, z, w gets the report about more than two
  // hashes, not one about an unknown name. Repeats count as well, so md5 three times is refused,
  // and two of them pass without being merged.
  const hashCase cases[] = {
      {{"SHA256", "Md5"}, {"sha256", "md5"}, kNoReport},
      {{"md5"}, {"md5"}, kNoReport},
      {{"md5", "md5"}, {"md5", "md5"}, kNoReport},
      {{"sha512", "SHA384"}, {"sha512", "sha384"}, kNoReport},
      {{"sha-256"}, {}, reportLine("hashtype value must be one of " + allowed + ", but got 'sha-256' ")},
      {{"md5", "Sha-1"}, {}, reportLine("hashtype value must be one of " + allowed + ", but got 'Sha-1' ")},
      {{"md5", "md5", "md5"}, {}, reportLine("cannot calculate more than two hashes at once.")},
      {{"x", "y", "z", "w"}, {}, reportLine("cannot calculate more than two hashes at once.")},
  };
  for (const hashCase& c : cases) {
    SCOPED_TRACE("first name " + c.given[0]);
    std::vector<std::string> names = c.given;
    // The check rewrites the list in place to lower case, hence the copy. A bad name is quoted as
    // the user typed it, as with Sha-1.
    EXPECT_EQ(reportOf([&] { checkHashNames(names); }), c.report);
    if (c.report == kNoReport) {
      EXPECT_EQ(names, c.after);
    }
  }
  EXPECT_EQ(knownHashNames().size(), 6u);
}

TEST_F(Checks, ContainsIsExactAndDistinctKeepsEachNameOnce) {
  // contains does not fold case, so names have to be lowered before they are looked up. distinct
  // keeps the first of equal names in its place: sha1, md5, sha1 becomes sha1, md5.
  EXPECT_TRUE(contains(knownHashNames(), "sha224"));
  EXPECT_FALSE(contains(knownHashNames(), "SHA224"));
  EXPECT_FALSE(contains({}, "md5"));

  EXPECT_EQ(distinct({"md5", "md5"}), std::vector<std::string>{"md5"});
  EXPECT_EQ(distinct({"sha1", "md5", "sha1"}), (std::vector<std::string>{"sha1", "md5"})) << "the order given";
  EXPECT_EQ(distinct({"md5", "sha1", "md5"}), (std::vector<std::string>{"md5", "sha1"}));
  EXPECT_TRUE(distinct({}).empty());
}

TEST_F(Checks, SegmentSize) {
  const std::string tooSmall = reportLine("segment size is less then 2M");
  const std::string unaligned = reportLine("segment size is not a multiple of 512.");
  // The smallest size is 2097152, or 4096 * 512, and the next one accepted is 512 bytes more. The
  // lower limit is tested before the alignment: 1000 breaks both rules but is reported as too
  // small.
  const std::pair<int64_t, std::string> cases[] = {
      {2097152, kNoReport},        {2097152 + 512, kNoReport}, {4294967296, kNoReport},
      {2097151, tooSmall},         {2097153, unaligned},       {1000, tooSmall},
      {0, tooSmall},               {-4294967296, tooSmall},    {INT64_MIN, tooSmall},
  };
  for (const auto& [size, report] : cases) {
    SCOPED_TRACE(size);
    EXPECT_EQ(reportOf([&] { checkSegmentSize(size); }), report);
  }
}

// The verdicts on the converted sizes that users are most likely to type.
TEST_F(Checks, SegmentSizeOfTypedSizes) {
  const std::string tooSmall = reportLine("segment size is less then 2M");
  const std::string unaligned = reportLine("segment size is not a multiple of 512.");
  // The conversion decides the verdict. 2GB is 2000000000 = 3906250 * 512 and passes, 512KB is
  // 512000 and too small, and 4.5.6G becomes 644245098, which leaves 106 when divided by 512.
  const std::pair<std::string, std::string> cases[] = {
      {"4G", kNoReport},     {"4g", kNoReport},     {"2M", kNoReport},     {"2097152", kNoReport},
      {"1.5G", kNoReport},   {"1G512M", kNoReport}, {".5G", kNoReport},    {"2GB", kNoReport},
      {"4gb", kNoReport},    {"7E", kNoReport},     {"9EB", kNoReport},    {"1e9", kNoReport},
      {"512KB", tooSmall},   {"3000000", unaligned}, {"2M1", unaligned},  {"4.5.6G", unaligned},
      {"0.1K", tooSmall},    {"0", tooSmall},       {"-4G", tooSmall},
  };
  for (const auto& [text, report] : cases) {
    SCOPED_TRACE(text);
    strictBytesValue value;
    // Has to stop the test on failure: a refused text would leave the count at 0, and the
    // too-small report that follows could hide the failed conversion.
    ASSERT_EQ(value.Set(text), std::nullopt);
    EXPECT_EQ(reportOf([&] { checkSegmentSize(value.bytes()); }), report);
  }
}

TEST_F(FileChecks, DirectoryOfThePrefixMustExist) {
  writeFile("plain.txt", "x");
  // The last part of the argument is only the beginning of file names, so it need not exist; what
  // is looked up is the directory before it. A bare "Hashes-img" has no directory part and passes.
  EXPECT_EQ(reportOf([&] { checkDirPathExistence(path("Hashes-img")); }), kNoReport);
  EXPECT_EQ(reportOf([&] { checkDirPathExistence(root() + "//./Hashes-img"); }), kNoReport);
  EXPECT_EQ(reportOf([] { checkDirPathExistence("Hashes-img"); }), kNoReport);
  // Anything that exists will do, not only a directory.
  EXPECT_EQ(reportOf([&] { checkDirPathExistence(path("plain.txt/Hashes-img")); }), kNoReport);
  // Here the parent "missing" is absent too, while "gone" below lacks only itself. The two helpers
  // allow for systems that use different texts for these cases.
  EXPECT_EQ(reportOf([&] { checkDirPathExistence(path("missing/sub/Hashes-img")); }),
            reportLine("stat " + path("missing/sub") + ": " + pathNotFoundText()));
  // The directory part is cleaned before it is looked up.
  EXPECT_EQ(reportOf([&] { checkDirPathExistence(path("missing/../gone//Hashes-img")); }),
            reportLine("stat " + path("gone") + ": " + notFoundText()));
}

TEST_F(FileChecks, CreationProbeLeavesAnExistingFileAlone) {
  writeFile("diff.csv", "kept content\r\n");
  // Set a day back so that a probe which touched the file would show: a fresh time could be too
  // close to the time of the test to tell them apart.
  fs::last_write_time(path("diff.csv"), fs::file_time_type::clock::now() - std::chrono::hours(24));
  auto old = fs::last_write_time(path("diff.csv"));  // as stored: whole seconds on some systems

  EXPECT_EQ(reportOf([&] { checkFileCreation(path("diff.csv")); }), kNoReport);
  EXPECT_EQ(scratch_.read("diff.csv"), "kept content\r\n");
  EXPECT_EQ(fs::last_write_time(path("diff.csv")), old);
}

TEST_F(FileChecks, CreationProbeLeavesNoNewFileBehind) {
  EXPECT_EQ(reportOf([&] { checkFileCreation(path("result")); }), kNoReport);
  EXPECT_FALSE(fs::exists(path("result")));
  // Looks at the whole directory and not only at "result", so a helper file left under another
  // name would be noticed as well.
  EXPECT_TRUE(fs::is_empty(root()));
}

TEST_F(FileChecks, CreationProbeReportsThePlatformText) {
  fs::create_directory(path("sub"));
  EXPECT_EQ(reportOf([&] { checkFileCreation(path("nodir/diff.csv")); }),
            reportLine("open " + path("nodir/diff.csv") + ": " + pathNotFoundText()));
  EXPECT_EQ(reportOf([&] { checkFileCreation(path("sub")); }),
            reportLine("open " + path("sub") + ": " + directoryNotWritableText()));
  // The probe fails on an existing directory and must neither remove it nor create anything
  // inside; is_empty would throw if the directory were gone.
  EXPECT_TRUE(fs::is_empty(path("sub")));
}

TEST_F(Checks, NonEmptyFile) {
  struct statusCase {
    std::string argName, dirErrorStr, emptyErrorStr;
    fileStatus status;
    std::string report;
  };
  const std::string calcDir = "cannot calculate segment hashes over directories.";
  const std::string calcEmpty = "cannot calculate segment hashes over empty files.";
  const std::string verifyDir = "cannot verify segment hashes against directories.";
  const std::string verifyEmpty = "cannot verify segment hashes against empty files.";
  // The directory flag is tested before the size, as a directory may well report 4096 bytes. A
  // size of -1 counts as empty just like 0, and 1 is the smallest size that passes.
  const statusCase cases[] = {
      {"<inputfile>", calcDir, calcEmpty, {4096, true},
       reportLine("<inputfile> is a directory, " + calcDir)},
      {"<inputfile>", calcDir, calcEmpty, {0, false},
       reportLine("<inputfile> is empty, " + calcEmpty)},
      {"<inputfile>", verifyDir, verifyEmpty, {4096, true},
       reportLine("<inputfile> is a directory, " + verifyDir)},
      {"<inputfile>", verifyDir, verifyEmpty, {0, false},
       reportLine("<inputfile> is empty, " + verifyEmpty)},
      {"<hashfile>", verifyDir, verifyEmpty, {4096, true},
       reportLine("<hashfile> is a directory, " + verifyDir)},
      {"<hashfile>", verifyDir, verifyEmpty, {0, false},
       reportLine("<hashfile> is empty, " + verifyEmpty)},
      {"<hashfile>", verifyDir, verifyEmpty, {-1, false},
       reportLine("<hashfile> is empty, " + verifyEmpty)},
      {"<inputfile>", calcDir, calcEmpty, {1, false}, kNoReport},
  };
  for (const statusCase& c : cases) {
    SCOPED_TRACE(c.report);
    fakeInput f("img.dd", "");
    f.statusIs(c.status);
    EXPECT_EQ(reportOf([&] { fileIsNonEmptyFile(f, c.argName, c.dirErrorStr, c.emptyErrorStr); }),
              c.report);
    // The verdict has to come from the status alone: nothing is read and the position is not
    // moved, so the next user of the file starts where it was.
    EXPECT_TRUE(f.reads().empty());
    EXPECT_TRUE(f.seeks().empty());
  }
  fakeInput broken("img.dd", "data");
  // A failed status query is reported with its own text; neither the directory nor the empty-file
  // wording is used.
  broken.statFails("stat img.dd: input/output error");
  EXPECT_EQ(reportOf([&] { fileIsNonEmptyFile(broken, "<inputfile>", calcDir, calcEmpty); }),
            reportLine("stat img.dd: input/output error"));
}

TEST_F(Checks, StructureNeedsTwoCommasInTheFirstKilobyte) {
  const std::string invalid = reportLine("file with segment hashes is invalid");
  struct structureCase {
    std::string what, content;
    std::string report;
  };
  // The limit is tested to the byte. With 1022 letters the two commas are bytes 1023 and 1024 and
  // both count; with 1023 letters only the first falls inside, and the 50 commas after it do not
  // help.
  const structureCase cases[] = {
      {"short line", "d41d,0,7\r\n", kNoReport},
      {"two commas", ",,", kNoReport},
      {"one comma", "abc,def\r\n", invalid},
      {"empty", "", invalid},
      {"commas at the end of the first kilobyte", std::string(1022, 'x') + ",,", kNoReport},
      {"second comma just past it", std::string(1023, 'x') + ",," + std::string(50, ','), invalid},
  };
  for (const structureCase& c : cases) {
    SCOPED_TRACE(c.what);
    fakeInput f("hashes.csv", c.content);
    EXPECT_EQ(reportOf([&] { fileHasRightStructure(f, "file with segment hashes is invalid"); }),
              c.report);
    // One read of 1024 bytes at offset 0 is expected, whatever the length of the content.
    EXPECT_EQ(f.reads(), (std::vector<readCall>{{0, 1024}}));
    // The return to the start matters only when the file passes and is going to be read again;
    // after a refusal the test expects nothing about seeks.
    if (c.report == kNoReport) {
      EXPECT_EQ(f.seeks(), (std::vector<seekCall>{{0, 0}}));
    }
  }
}

TEST_F(Checks, StructureReadsOnceAndCountsOnlyWhatWasRead) {
  fakeInput shortRead("hashes.csv", "a,b,c\r\n");
  // The content has two commas, but the check must not read again to find the second, so a file
  // that delivers less at first is refused.
  shortRead.readsAtMost(3);  // "a,b": one comma delivered
  EXPECT_EQ(reportOf([&] { fileHasRightStructure(shortRead, "bad"); }), reportLine("bad"));
  EXPECT_EQ(shortRead.reads().size(), 1u);

  fakeInput failing("hashes.csv", "a,b,c\r\n");
  // A read error is reported with its own text and must not be turned into the verdict "bad".
  failing.errorAt(0, "read hashes.csv: input/output error");
  EXPECT_EQ(reportOf([&] { fileHasRightStructure(failing, "bad"); }), reportLine("read hashes.csv: input/output error"));
}

// The same rule as with the fake input, tried on a file opened by the platform: the next read has
// to begin with the first hash, not after the part already checked.
TEST_F(FileChecks, StructureCheckLeavesARealFileAtItsStart) {
  writeFile("hashes.csv", "0123abcd,0,4095\r\n4567ef01,4096,8191\r\n");
  Error err;
  std::unique_ptr<inputFile> f = platform::openRead(path("hashes.csv"), &err);
  ASSERT_EQ(err, std::nullopt);
  EXPECT_EQ(reportOf([&] { fileHasRightStructure(*f, "invalid"); }), kNoReport);
  std::array<uint8_t, 8> head{};
  readResult r = f->Read(head);
  EXPECT_EQ(std::string(head.begin(), head.begin() + r.n), "0123abcd");
}

TEST(ContainerExtensions, WhichNamesAskForConfirmation) {
  // Only the extension of the last path part counts, so case.E01/image and img.E01.img ask
  // nothing. What follows E, Ex, L, Lx or S is read as a number from 1 to 99: E1, E+5 and E099
  // ask, while E00, E100, E-1 and E1a do not, nor does a number too long for an integer. The other
  // families have fixed spellings: AFF4 asks and AFF5 does not.
  const std::pair<std::string, bool> cases[] = {
      {"img.E01", true},      {"img.e01", true},       {"img.Ex01", true},
      {"img.EX99", true},     {"img.L01", true},       {"img.Lx05", true},
      {"img.S01", true},      {"img.E1", true},        {"img.aff", true},
      {"img.AFF4", true},     {"img.ad1", true},       {"img.mfs01", true},
      {"img.E+5", true},      {"img.AFM", true},       {"img.afd", true},
      {"img.s99", true},      {"img.E099", true},      {"cases/2024/img.E02", true},
      {"img.E00", false},     {"img.E100", false},     {"img.EX100", false},
      {"img.EXE", false},     {"img.exe", false},      {"img.SQL", false},
      {"img.LOG", false},     {"img.img", false},      {"img.dd", false},
      {"img.raw", false},     {"img.E", false},        {"image", false},
      {"case.E01/image", false}, {"img.EX", false},    {"img.E-1", false},
      {"img.LX0", false},     {"img.E1a", false},      {"img.E 1", false},
      {"img.AFF5", false},    {"img.MFS1", false},     {"img.E99999999999999999999", false},
      {"img.L", false},       {"img.E01.img", false},  {"E01", false},
  };
  for (const auto& [name, asks] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(hasForensicContainerExtension(name), asks);
    fakeInput f(name, "");
    // The variant that takes an opened file has to agree with the one that takes a name, so both
    // run over the same table.
    EXPECT_EQ(hasForensicContainerFileExtensions(f), asks);
  }
}

// Answers come from a script; what the prompt writes is collected.
struct scriptedConsole {
  explicit scriptedConsole(std::vector<std::string> lines = {}) : answers(std::move(lines)) {}

  std::vector<std::string> answers;
  size_t next = 0;
  std::string written;

  // The reader and the writer hold a pointer to this console, so it must outlive them and stay
  // where it is; a copy or a moved object would not receive their changes.
  lineReader reader() {
    return [this]() -> std::optional<std::string> {
      // An empty optional stands for the end of the input, so a prompt that asks more often than
      // scripted gets no further answer instead of reading past the list.
      if (next == answers.size()) return std::nullopt;
      return answers[next++];
    };
  }
  textWriter writer() {
    return [this](const std::string& text) { written += text; };
  }
};

TEST_F(Checks, ForensicQuestionNamesTheBaseName) {
  scriptedConsole console({"yes"});
  // The directory contains a blank and is left out of the question: only disk.E01 is shown to the
  // user.
  fakeInput f("evidence/case 7/disk.E01", "");
  EXPECT_EQ(reportOf([&] { checkForensicFileExtensions(f, console.reader(), console.writer()); }),
            kNoReport);
  EXPECT_EQ(console.written,
            "File disk.E01 will be interpreted as a raw file. Do you want to continue? (y/n): ");
}

TEST_F(Checks, PlainImagesAskNothing) {
  scriptedConsole console;
  // The container extension belongs to the directory and the file is a plain .img, so nothing may
  // be written to the console.
  fakeInput f("evidence.E01/disk.img", "");
  EXPECT_EQ(reportOf([&] { checkForensicFileExtensions(f, console.reader(), console.writer()); }),
            kNoReport);
  EXPECT_EQ(console.written, "");
  EXPECT_EQ(console.next, 0u);
}

// Standard output joins standard error, so that anything printed would show.
void declineContainer() {
  ::dup2(2, 1);
  // "maybe" is neither a yes nor a no and must not settle the question; "No" then does, whatever
  // its case.
  scriptedConsole console({"maybe", "No"});
  fakeInput f("disk.aff", "");
  checkForensicFileExtensions(f, console.reader(), console.writer());
  platform::exitNow(7);  // not reached when the answer is no
}

TEST(ChecksDeathTest, DecliningEndsWithCodeZeroAndSaysNothingMore) {
  // No catcher may step in here: the death test runs the function in a child process, and that
  // process really has to end.
  setFatalHookForTesting(nullptr);
  // Code 0 tells a declined question apart from the 7 used when the check returns. The pattern
  // sees only standard error, which is why the function sends standard output there first.
  EXPECT_EXIT(declineContainer(), ::testing::ExitedWithCode(0), "^$");
}

// The comparison ignores case and a matching name keeps its spelling. Another extension is not
// replaced but extended, diff.txt to diff.txt.csv, and the .csv of a directory does not count for
// the file in it.
TEST(DiffFileNames, CsvExtensionIsAddedUnlessPresent) {
  const std::pair<std::string, std::string> cases[] = {
      {"diff.CSV", "diff.CSV"},   {"diff.csv", "diff.csv"},         {"diff.Csv", "diff.Csv"},
      {"diff.txt", "diff.txt.csv"}, {"diff", "diff.csv"},           {"result", "result.csv"},
      {"out.csv/diff", "out.csv/diff.csv"}, {"diff.csv.bak", "diff.csv.bak.csv"},
  };
  for (const auto& [given, final] : cases) {
    EXPECT_EQ(checkDiffFileExtension(given), final) << given;
  }
}

// Only the last extension is cut, so a.tar.gz gives a.tar, and the dot in run.d belongs to the
// directory and stays.
TEST(DiffFileNames, NameWithoutExtensionKeepsTheDirectory) {
  const std::pair<std::string, std::string> cases[] = {
      {"Hashes-img.dd-md5.csv", "Hashes-img.dd-md5"},
      {"hashes/run1.csv", "hashes/run1"},
      {"noext", "noext"},
      {"run.d/noext", "run.d/noext"},
      {"a.tar.gz", "a.tar"},
  };
  for (const auto& [name, stem] : cases) {
    fakeInput f(name, "");
    EXPECT_EQ(filenameWithoutExtension(f), stem) << name;
  }
}

}  // namespace
