// The command line as users meet it: messages, streams and exit codes of
// the parser, the help and version outputs and the argument checks.
#include <gtest/gtest.h>

#include <map>

#include "base/build_info.h"
#include "e2e/cli_texts.h"
#include "e2e/run_util.h"
#include "testing/sample_digests.h"
#include "testing/system_text.h"

namespace {

// Runs the quarnel binary on small prepared files and compares what it writes and how it exits
// with exact expected texts. Cases are built as cliCase values by parseError, checkError and
// shows, then handed to runCases, which gives each one a fresh directory, runs it and also
// requires the files to be unchanged. Commands that are meant to write files have loops of their
// own instead. Errors are expected on standard output, while help, usage and version are expected
// on standard error. The Generated fixture covers long help, man page and completion, partly
// through a shell, and shares one directory between its tests.
const std::string E = "./quarnel: error: ";
const std::string kImage(1000, 'x');  // no commas: never a valid hash file
const std::string kPrompt =
    "File x.E01 will be interpreted as a raw file. Do you want to continue? (y/n): ";

// The files every case starts with.
void setUpInputs(const runDir& dir) {
  // At 1000 bytes the image is far smaller than the smallest allowed segment of 2M, so a
  // successful calc over it stays quick whatever size the case names.
  dir.write("img.dd", kImage);
  dir.write("img-md5.csv", kImage);
  dir.write("x.E01", kImage);
  dir.write("sub/x.E01", kImage);
  dir.write("sub/img.dd", kImage);
  // Two commas are enough for the structure check, although "a" is no digest: this file takes
  // verify as far as the container question. onecomma.csv below, with a single comma in its first
  // line and none after it, is refused as invalid.
  dir.write("hashes.csv", "a,b,c\r\n");
  dir.write("sub/hashes.csv", "a,b,c\r\n");
  dir.write("sub/hashes", "a,b,c\r\n");
  dir.write("Hashes-img.dd-md5.csv", "a,b,c\r\n");
  dir.write("onecomma.csv", "a,b\r\n" + kImage);
  dir.write("empty.dd", "");
  dir.write("empty.E01", "");
  dir.write("empty.csv", "");
  dir.makeDir("dir");
  // An argument file holds one argument per line and a line starting with # is skipped, so
  // "@size.args md5" stands for "calc -s 3000000 img.dd md5". 3000000 is above the minimum of
  // 2097152 but is 5859 * 512 + 192, so it reaches the check for multiples of 512.
  dir.write("size.args", "calc\n# the size is read from here\n-s\n3000000\nimg.dd\n");
}

// Names that default output names would take, pointing at inputs: a
// refusal names the output file that parsing settled on.
void setUpDecoys(const runDir& dir) {
  // The target comes first, the new name second. This target is sub/img.dd rather than img.dd,
  // because the case that meets the link calculates over sub/img.dd, whose default output names
  // use the base name alone.
  dir.link("sub/img.dd", "Hashes-img.dd-sha1.csv");
  dir.link("img.dd", "Diffs-hashes.csv");
  dir.link("img.dd", "Diffs-Hashes-img.dd-md5.csv");
}

// Maps each entry to its content, with a fixed marker for directories, which have no content to
// read. Comparing two such maps shows entries that were added, removed or changed.
std::map<std::string, std::string> snapshot(const runDir& dir) {
  std::map<std::string, std::string> files;
  for (const std::string& name : dir.entries())
    files[name] = dir.isDir(name) ? "<dir>" : dir.read(name);
  return files;
}

// The cases are written as brace lists, so the order of the fields matters: out and err are both
// strings, and swapping them would still compile. stdinText comes last with a default, which lets
// cases that need no input stop after the exit code.
struct cliCase {
  std::vector<std::string> args;
  std::string out;
  std::string err;
  int code;
  std::string stdinText = "";
};

// A parser error: ", try --help" and exit code 255.
cliCase parseError(std::vector<std::string> args, const std::string& message) {
  return {std::move(args), E + message + ", try --help\n", "", 255};
}

// A parser error that ends in the system's text: its full stop (Windows)
// gives way to the comma.
cliCase systemParseError(std::vector<std::string> args, const std::string& message, std::string systemText) {
  if (systemText.ends_with('.')) systemText.pop_back();
  return parseError(std::move(args), message + systemText);
}

// A failed check: the message alone, exit code 255.
cliCase checkError(std::vector<std::string> args, const std::string& message) {
  // Nothing is trimmed, unlike in parseError: "cannot calculate more than two hashes at once."
  // keeps its full stop, and the message about hash names keeps its trailing space.
  return {std::move(args), E + message + "\n", "", 255};
}

// Help, usage or version on standard error.
cliCase shows(std::vector<std::string> args, const std::string& text, int code = 0) {
  return {std::move(args), "", text, code};
}

// Every case fails, declines or only prints: the files stay as they were.
void runCases(const std::vector<cliCase>& cases) {
  for (const cliCase& c : cases) {
    // Declared inside the loop so that no case sees files left by the one before it.
    runDir dir;
    setUpInputs(dir);
    setUpDecoys(dir);
    // Must come after both set-up calls and before the run, or the prepared files themselves would
    // count as changes.
    std::map<std::string, std::string> before = snapshot(dir);
    runResult r = dir.run(c.args, c.stdinText);
    // Goes with every expectation below. A failed EXPECT does not stop the loop, and the source
    // line alone would not tell which case of the table failed.
    std::string where = "quarnel " + testing::PrintToString(c.args) + " <<< " +
                        testing::PrintToString(c.stdinText);
    EXPECT_EQ(r.out, c.out) << where;
    EXPECT_EQ(r.err, c.err) << where;
    EXPECT_EQ(r.code, c.code) << where;
    EXPECT_EQ(snapshot(dir), before) << where;
  }
}

// The system's texts for a missing file and a missing directory on the way.
const std::string kNotFound = notFoundText();
// Kept apart from kNotFound because Windows words the two failures differently. For the prefix
// nodir/pre, nodir itself is looked up and missing, which gives kNotFound; opening
// nodir/result.csv fails on the directory before the file name, which gives kPathNotFound.
const std::string kPathNotFound = pathNotFoundText();

// clang-format off
TEST(CommandLine, ParserFailures) {
  runCases({
      parseError({"calc"}, "required argument 'inputfile' not provided"),
      parseError({"calc", "img.dd"}, "required argument 'hashtype' not provided"),
      parseError({"verify", "img.dd"}, "required argument 'hashfile' not provided"),
      // The failed open is reported, not the missing hashtype.
      systemParseError({"calc", "missing.dd"}, "open missing.dd: ", kNotFound),
      systemParseError({"verify", "img.dd", "no.csv"}, "open no.csv: ", kNotFound),
      parseError({"--bogus"}, "unknown long flag '--bogus'"),
      parseError({"calc", "--bogus=1", "img.dd", "md5"}, "unknown long flag '--bogus'"),
      parseError({"-x"}, "unknown short flag '-x'"),
      parseError({"verify", "-s", "2G", "img.dd", "hashes.csv"}, "unknown short flag '-s'"),
      parseError({"-o", "x", "calc", "img.dd", "md5"}, "unknown short flag '-o'"),
      parseError({"calc", "img.dd", "md5", "-s"}, "expected argument for flag '-s'"),
      parseError({"calc", "--opref", "-s", "2G", "img.dd", "md5"}, "expected argument for flag '--opref'"),
      parseError({"calc", "-s", "2G", "--segmentsize=4G", "img.dd", "md5"}, "flag 'segmentsize' cannot be repeated"),
      parseError({"bogus"}, "expected command but got \"bogus\""),
      parseError({"verify", "img.dd", "hashes.csv", "extra.csv"}, "unexpected extra.csv"),
      parseError({"calc", "-s", "5x", "img.dd", "md5"}, "units: unknown unit X in 5X"),
      parseError({"calc", "-s", "G", "img.dd", "md5"}, "units: invalid G"),
      parseError({"calc", "-s10EB", "img.dd", "md5"}, "units: overflow parsing unit"),
      systemParseError({"calc", "@missing.args"}, "open missing.args: ", kNotFound),
      // The user's own text keeps every character: a full stop it ends in
      // is not taken for the system's.
      parseError({"calc", "img.dd", "md5", "-s", "."}, "units: invalid ."),
      parseError({"calc", "img.dd", "md5", "-sG."}, "units: invalid G."),
      parseError({"calc", "-s", "2.", "img.dd", "md5", "-s", "x."}, "flag 'segmentsize' cannot be repeated"),
      parseError({"verify", "img.dd", "hashes.csv", "extra."}, "unexpected extra."),
      parseError({"calc", "img.dd", "md5", "--bogus."}, "unknown long flag '--bogus.'"),
      // A word that matches nothing wins over a file that cannot be opened.
      parseError({"calc", "missing.dd", "--bogus"}, "unknown long flag '--bogus'"),
  });
}

TEST(CommandLine, HelpVersionAndNoCommand) {
  const std::string kVersionLine = std::string(kProgramVersion) + "\n";
  runCases({
      shows({}, kUsage),
      shows({"--help"}, kUsage),
      shows({"-h"}, kUsage),
      shows({"help"}, kUsage),
      shows({"help", "calc"}, helpOfThisBuild(kCalcUsage)),
      shows({"help", "verify"}, helpOfThisBuild(kVerifyUsage)),
      shows({"calc", "--help"}, helpOfThisBuild(kCalcUsage)),
      shows({"verify", "img.dd", "-h"}, helpOfThisBuild(kVerifyUsage)),
      shows({"calc", "missing.dd", "--help"}, helpOfThisBuild(kCalcUsage)),
      shows({"help", "x"}, "quarnel: error: expected command but got \"x\"\n", 1),
      shows({"--version"}, kVersionLine),
      shows({"-v"}, kVersionLine),
      shows({"--version", "--bogus"}, kVersionLine),
      parseError({"--bogus", "--version"}, "unknown long flag '--bogus'"),
      shows({"calc", "missing.dd", "-v"}, kVersionLine),
  });
}

TEST(CommandLine, CheckMessages) {
  // Ends just before the offending name; each case adds the name as typed, in quotes and followed
  // by a space. In the case with MD5 and Sha-1, the upper-case MD5 is accepted and only the second
  // name is reported.
  std::string oneOf = "hashtype value must be one of md5, sha1, sha224, sha256, sha384, sha512, but got ";
  // The sizes sit on both sides of the limit 2M = 2097152: 2097151 is too small, while 2097153
  // passes that check and fails as no multiple of 512. A negative size such as -4G counts as too
  // small. The number of hashes is checked before their names, so three unknown names give the
  // message about the count. With --whole, -j 0 is refused just like -j 2, since 0 asks for one
  // worker per core.
  runCases({
      checkError({"calc", "img.dd", "md5", "sha1", "sha256"}, "cannot calculate more than two hashes at once."),
      checkError({"calc", "img.dd", "x", "x", "x"}, "cannot calculate more than two hashes at once."),
      checkError({"calc", "img.dd", "sha-256"}, oneOf + "'sha-256' "),
      checkError({"calc", "img.dd", "MD5", "Sha-1"}, oneOf + "'Sha-1' "),
      checkError({"calc", "-s", "2097151", "img.dd", "md5"}, "segment size is less then 2M"),
      checkError({"calc", "-s-4G", "img.dd", "md5"}, "segment size is less then 2M"),
      checkError({"calc", "-s", "512KB", "img.dd", "md5"}, "segment size is less then 2M"),
      checkError({"calc", "--segmentsize=2097153", "img.dd", "md5"}, "segment size is not a multiple of 512."),
      checkError({"@size.args", "md5"}, "segment size is not a multiple of 512."),
      checkError({"calc", "-o", "nodir/pre", "img.dd", "md5"}, "stat nodir: " + kNotFound),
      checkError({"calc", "dir", "md5"}, "<inputfile> is a directory, cannot calculate segment hashes over directories."),
      checkError({"calc", "--opref=", "empty.dd", "md5"}, "<inputfile> is empty, cannot calculate segment hashes over empty files."),
      checkError({"verify", "dir", "hashes.csv"}, "<inputfile> is a directory, cannot verify segment hashes against directories."),
      checkError({"verify", "empty.dd", "hashes.csv"}, "<inputfile> is empty, cannot verify segment hashes against empty files."),
      checkError({"verify", "img.dd", "dir"}, "<hashfile> is a directory, cannot verify segment hashes against directories."),
      checkError({"verify", "img.dd", "empty.csv"}, "<hashfile> is empty, cannot verify segment hashes against empty files."),
      checkError({"verify", "img.dd", "onecomma.csv"}, "file with segment hashes is invalid"),
      checkError({"verify", "-d", "nodir/result", "img.dd", "hashes.csv"}, "open nodir/result.csv: " + kPathNotFound),
      // A whole-image digest needs the one sequential read.
      checkError({"calc", "-w", "-j", "2", "img.dd", "md5"}, "cannot calculate whole image digests with more than one job"),
      checkError({"verify", "-w", "-j", "0", "-d", "r", "img.dd", "hashes.csv"}, "cannot calculate whole image digests with more than one job"),
  });
}

TEST(CommandLine, ChecksRunInTheirOrder) {
  // Each command line carries several mistakes and expects the message of the check that runs
  // first; the next one drops that mistake to bring out the following check. The first calc line
  // has a bad hash name, a size below 2M, a missing prefix directory and a directory as input.
  // With the name corrected the size is reported, and with the size gone too, the prefix.
  // Reordering the checks in the program changes which message appears here.
  runCases({
      // calc: hash names, segment size, output prefix, input file.
      checkError({"calc", "-s", "1M", "-o", "nodir/p", "dir", "bad"},
                 "hashtype value must be one of md5, sha1, sha224, sha256, sha384, sha512, but got 'bad' "),
      checkError({"calc", "-s", "1M", "-o", "nodir/p", "dir", "md5"}, "segment size is less then 2M"),
      checkError({"calc", "-o", "nodir/p", "dir", "md5"}, "stat nodir: " + kNotFound),
      // verify: diff file name, input file, hash file, its structure.
      checkError({"verify", "-d", "nodir/r", "dir", "empty.csv"}, "open nodir/r.csv: " + kPathNotFound),
      checkError({"verify", "dir", "empty.csv"}, "<inputfile> is a directory, cannot verify segment hashes against directories."),
      checkError({"verify", "img.dd", "empty.csv"}, "<hashfile> is empty, cannot verify segment hashes against empty files."),
      // The container question comes after the input checks and is asked
      // about the input only.
      checkError({"calc", "empty.E01", "md5"}, "<inputfile> is empty, cannot calculate segment hashes over empty files."),
      checkError({"verify", "img.dd", "x.E01"}, "file with segment hashes is invalid"),
  });
}

TEST(CommandLine, ContainerPrompt) {
  std::string again = kPrompt + "Please type y/n\n" + kPrompt;
  std::string noAnswer = E + "expected confirmation\n";
  // A verify told no has verified nothing: 255, never the 0 of a match.
  std::string nothingVerified =
      E + "nothing was verified: x.E01 was not read as raw bytes; --media reads the disk inside it.\n";
  runCases({
      {{"calc", "x.E01", "md5"}, kPrompt, "", 0, "n\n"},
      {{"calc", "x.E01", "md5"}, kPrompt, "", 0, "NO\r\n"},
      {{"calc", "sub/x.E01", "md5"}, kPrompt, "", 0, "  No  \n"},  // the base name is asked about
      {{"verify", "x.E01", "hashes.csv"}, kPrompt + nothingVerified, "", 255, "n\n"},
      {{"verify", "sub/x.E01", "hashes.csv"}, again + nothingVerified, "", 255, "maybe\nNo\n"},
      {{"calc", "x.E01", "md5"}, again, "", 0, "maybe\nn\n"},
      {{"calc", "x.E01", "md5"}, kPrompt + noAnswer, "", 255, ""},
      {{"calc", "x.E01", "md5"}, kPrompt + noAnswer, "", 255, "\n"},
      {{"calc", "x.E01", "md5"}, kPrompt + noAnswer, "", 255, "y n\n"},
      {{"calc", "x.E01", "md5"}, again + noAnswer, "", 255, "maybe\n"},
      {{"verify", "x.E01", "hashes.csv"}, kPrompt + noAnswer, "", 255, ""},
      {{"verify", "x.E01", "hashes.csv"}, kPrompt + noAnswer, "", 255, "y n\n"},
  });
}
// clang-format on

TEST(CommandLine, AYesGoesOnWithTheCommand) {
  // runCases does not fit here, since it demands unchanged files and a confirmed calc writes its
  // hash file.
  for (const char* answer : {"y\n", "Yes\n"}) {
    runDir dir;
    setUpInputs(dir);
    runResult r = dir.run({"calc", "x.E01", "md5"}, answer);
    EXPECT_TRUE(r.out.starts_with(kPrompt)) << r.out;
    // The search starts at position 1 to pass over the prompt that opens the output, so a hit
    // would mean that the question was asked twice.
    EXPECT_EQ(r.out.find(kPrompt, 1), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("expected confirmation"), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(dir.exists("Hashes-x.E01-md5.csv"));
  }
}

// --yes answers the question without asking it: nothing is read from
// standard input, and the container's own bytes are hashed and verified.
TEST(CommandLine, YesAnswersTheContainerQuestionUnasked) {
  runDir dir;
  setUpInputs(dir);
  runResult calc = dir.run({"calc", "-y", "x.E01", "md5"}, "n\n");
  EXPECT_EQ(calc.code, 0) << calc.out;
  EXPECT_EQ(calc.out.find("Do you want to continue?"), std::string::npos) << calc.out;
  EXPECT_EQ(dir.read("Hashes-x.E01-md5.csv"), expectedHashFile("md5", kImage, int64_t{4} << 30));
  runResult verify = dir.run({"verify", "--yes", "x.E01", "Hashes-x.E01-md5.csv"}, "n\n");
  EXPECT_EQ(verify.code, 0) << verify.out;
  EXPECT_EQ(verify.out.find("Do you want to continue?"), std::string::npos) << verify.out;
  EXPECT_NE(verify.out.find("Number of different segments: 0. "), std::string::npos) << verify.out;
  dir.write("x.E01", std::string(1000, 'y'));
  runResult changed = dir.run({"verify", "-y", "x.E01", "Hashes-x.E01-md5.csv"});
  EXPECT_EQ(changed.code, 1) << changed.out;
}

// Command lines that pass parsing and every check reach the command, which
// then writes the files that the names settled on.
TEST(CommandLine, AcceptedCommandLines) {
  struct accepted {
    std::vector<std::string> args;
    int code;
    std::vector<std::string> created;
  };
  // Hash names appear in lower case in the file names even when typed as MD5, and naming the same
  // hash twice gives one file. An empty --opref= falls back to the default prefix. 1G512M adds up
  // to 1610612736 bytes, which is 3145728 * 512 and therefore valid. After "--" the rest is read
  // as plain arguments. A diff name without an extension gets .csv, while result.CSV keeps the one
  // it has.
  const std::vector<accepted> cases = {
      {{"calc", "img.dd", "MD5", "SHA1"}, 0, {"Hashes-img.dd-md5.csv", "Hashes-img.dd-sha1.csv"}},
      {{"calc", "img.dd", "md5", "md5"}, 0, {"Hashes-img.dd-md5.csv"}},
      {{"calc", "--opref=", "img.dd", "sha512"}, 0, {"Hashes-img.dd-sha512.csv"}},
      {{"calc", "-s", "2M", "sub/img.dd", "md5"}, 0, {"Hashes-img.dd-md5.csv"}},
      {{"calc", "-s2G", "-o", "sub/pre", "img.dd", "sha256"}, 0, {"sub/pre-sha256.csv"}},
      {{"calc", "img.dd", "--segmentsize", "1G512M", "sha1"}, 0, {"Hashes-img.dd-sha1.csv"}},
      {{"calc", "img.dd", "--", "md5"}, 0, {"Hashes-img.dd-md5.csv"}},
      {{"@calc.args"}, 0, {"Hashes-img.dd-md5.csv"}},
      // The digest in good.csv is that of no bytes: one difference.
      {{"verify", "img.dd", "good.csv"}, 1, {"Diffs-good.csv"}},
      {{"verify", "-d", "result", "img.dd", "good.csv"}, 1, {"result.csv"}},
      {{"verify", "img.dd", "--diffname=result.CSV", "sub/good"}, 1, {"result.CSV"}},
  };
  for (const accepted& c : cases) {
    runDir dir;
    // The decoys are left out: with them, Hashes-img.dd-sha1.csv would exist before the run, as a
    // link to sub/img.dd.
    setUpInputs(dir);
    // There is a single listed segment, and verify exits with the number of segments that did not
    // verify, hence the exit code 1 in the table.
    std::string line = "d41d8cd98f00b204e9800998ecf8427e,0,1\r\n";
    dir.write("good.csv", line);
    dir.write("sub/good", line);
    // Holds a whole command line, the command name included, so that "@calc.args" can stand alone.
    dir.write("calc.args", "calc\n-s\n4M\nimg.dd\nmd5\n");
    runResult r = dir.run(c.args);
    EXPECT_EQ(r.code, c.code) << testing::PrintToString(c.args) << ": " << r.out;
    EXPECT_EQ(r.err, "") << testing::PrintToString(c.args);
    for (const std::string& name : c.created) {
      EXPECT_TRUE(dir.exists(name)) << testing::PrintToString(c.args) << " did not write " << name;
    }
  }
}

// Evidence is never overwritten: an output name that resolves to a file
// being read is refused before anything is created.
// clang-format off
TEST(CommandLine, RefusesToOverwriteInputs) {
  // With -o img and MD5 the output name becomes "img" + "-md5" + ".csv", which is the input. For
  // sub/img.dd the first output, Hashes-img.dd-md5.csv, is a file of its own; the second is the
  // decoy link to the input, and the snapshot in runCases shows that the first was not rewritten
  // before the refusal. The case with "dir" as input shows that the diff name is checked before
  // the input. Only the last extension is dropped for a default diff name, so
  // Hashes-img.dd-md5.csv leads to Diffs-Hashes-img.dd-md5.csv.
  runCases({
      checkError({"calc", "-o", "img", "img-md5.csv", "MD5"},
                 "output file img-md5.csv is the input file itself, refusing to overwrite it."),
      // The default prefix: "Hashes-" and the input's base name, here.
      checkError({"calc", "sub/img.dd", "md5", "SHA1"},
                 "output file Hashes-img.dd-sha1.csv is the input file itself, refusing to overwrite it."),
      checkError({"verify", "-d", "img-md5.csv", "img-md5.csv", "hashes.csv"},
                 "diff file img-md5.csv is the input file itself, refusing to overwrite it."),
      checkError({"verify", "-d", "hashes", "img.dd", "hashes.csv"},
                 "diff file hashes.csv is the hash file itself, refusing to overwrite it."),
      checkError({"verify", "-d", "hashes", "dir", "hashes.csv"},
                 "diff file hashes.csv is the hash file itself, refusing to overwrite it."),
      // The default diff name: the hash file's base name without extension.
      checkError({"verify", "img.dd", "sub/hashes.csv"},
                 "diff file Diffs-hashes.csv is the input file itself, refusing to overwrite it."),
      checkError({"verify", "img.dd", "sub/hashes"},
                 "diff file Diffs-hashes.csv is the input file itself, refusing to overwrite it."),
      checkError({"verify", "img.dd", "Hashes-img.dd-md5.csv"},
                 "diff file Diffs-Hashes-img.dd-md5.csv is the input file itself, refusing to overwrite it."),
  });
}
// clang-format on

TEST(CommandLine, ErrorLinesBeginWithTheProgramPathAsInvoked) {
  // The third argument of run sets the name under which the program is started, and the errors
  // repeat it in full, directories and .exe included. A parser error and a failed check are both
  // tried, as both carry the prefix.
  for (const std::string argv0 :
       {"quarnel", "bin/quarnel.exe", "../x/quarnel.exe", "/opt/q/quarnel"}) {
    runDir dir;
    setUpInputs(dir);
    runResult r = dir.run({"calc"}, "", argv0);
    EXPECT_EQ(r.out, argv0 + ": error: required argument 'inputfile' not provided, try --help\n");
    r = dir.run({"calc", "dir", "md5"}, "", argv0);
    EXPECT_EQ(r.out, argv0 +
                         ": error: <inputfile> is a directory, cannot calculate segment hashes "
                         "over directories.\n");
    // The help command's own error names the application instead.
    r = dir.run({"help", "x"}, "", argv0);
    EXPECT_EQ(r.err, "quarnel: error: expected command but got \"x\"\n");
  }
}

}  // namespace
