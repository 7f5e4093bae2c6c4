// quarnel's own help texts, man page and completions, as its users see them.
#include <gtest/gtest.h>

#include "cli/definition.h"
#include "cli/manual.h"
#include "flags/completion.h"
#include "flags/help.h"
#include "flags/manpage.h"
#include "testing/text_lines.h"

namespace {

class QuarnelHelp : public ::testing::Test {
 protected:
  const flags::command* cmd(const std::string& name) { return line.app.findCommand(name); }
  commandLine line;
};

TEST_F(QuarnelHelp, ApplicationUsage) {
  std::string text = flags::usageText(line.app, nullptr);
  std::vector<std::string> lines = linesOf(text);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "usage: quarnel [<flags>] <command> [<args> ...]");
  EXPECT_EQ(lines[2],
            "Calculates segment hashes of specified image file or verifies an image file");
  EXPECT_TRUE(hasLine(text, "Example: quarnel calc inputfile.img md5"));
  EXPECT_TRUE(hasLine(text, "  -v, --version  Show application version."));
  EXPECT_TRUE(hasLine(text, "  calc [<flags>] <inputfile> <hashtype>..."));
  EXPECT_TRUE(hasLine(text, "  verify [<flags>] <inputfile> <hashfile>"));
}

TEST_F(QuarnelHelp, CommandUsage) {
  std::string calc = flags::usageText(line.app, cmd("calc"));
  EXPECT_EQ(linesOf(calc)[0], "usage: quarnel calc [<flags>] <inputfile> <hashtype>...");
  EXPECT_TRUE(hasLine(
      calc, "  -s, --segmentsize=4G    Desired size of a single segment in bytes. Minimum 2M."));
  EXPECT_TRUE(hasLine(
      calc, "  -o, --opref=OPREF       Specify prefix to replace default 'Hashes-<inputfile>'"));
  EXPECT_TRUE(hasLine(calc, "  <inputfile>  Input file to calculate segment hashes over."));
  std::string verify = flags::usageText(line.app, cmd("verify"));
  EXPECT_EQ(linesOf(verify)[0], "usage: quarnel verify [<flags>] <inputfile> <hashfile>");
  EXPECT_TRUE(hasLine(verify, "  -d, --diffname=DIFFNAME  Alternative file name for diff file."));
  EXPECT_TRUE(hasLine(verify, "  <hashfile>   Existing csv files with segment hashes."));
  // The exit code as the program sets it: segments with sectors read as
  // zeros and unusable lines count too.
  EXPECT_TRUE(hasLine(verify, "the number of listed segments that did not verify: differing segments, segments"));
  EXPECT_TRUE(hasLine(verify, "with sectors read as zeros (--bad-sectors=zero) and unusable lines of the hash"));
  EXPECT_TRUE(hasLine(verify, "If that number is over 254, exit code remains 254 anyway."));
}

TEST(CalcHashtypesHelp, NamesEveryHashType) {
  EXPECT_EQ(getCalcHashtypesHelpString(),
            "Hash type. At most two hashtypes can be specified. Valid hashtypes are md5, sha1, "
            "sha224, sha256, sha384, sha512.");
}

TEST_F(QuarnelHelp, CompletionOffersCommandsAndHashNames) {
  using words = std::vector<std::string>;
  EXPECT_EQ(flags::completionCandidates(line.app, {""}), (words{"help", "calc", "verify"}));
  EXPECT_EQ(flags::completionCandidates(line.app, {"calc", "--s"}), words{"--segmentsize"});
  EXPECT_EQ(flags::completionCandidates(line.app, {"calc", "img", ""}),
            (words{"md5", "sha1", "sha224", "sha256", "sha384", "sha512"}));
  EXPECT_EQ(flags::completionCandidates(line.app, {"calc", "img", "md5", "sha2"}),
            (words{"sha224", "sha256"}));
}

// The lines of the man page from the section title up to the next section.
std::string section(const std::string& page, const std::string& title) {
  size_t start = page.find(".SH \"" + title + "\"\n");
  if (start == std::string::npos) return "";
  size_t end = page.find("\n.SH ", start + 1);
  return page.substr(start, end == std::string::npos ? std::string::npos : end + 1 - start);
}

TEST_F(QuarnelHelp, ManPageHasTheHandWrittenSectionsAfterTheGeneratedOnes) {
  std::string page = flags::manPageText(line.app);
  EXPECT_TRUE(hasLine(page, "\\fB\\-s, \\-\\-segmentsize=4G\\fR"));
  EXPECT_TRUE(hasLine(page, "\\fBverify [<flags>] <inputfile> <hashfile>\\fR"));
  size_t at = page.find(".SH COMMANDS\n");
  for (const char* title : {"EXIT STATUS", "FILES", "EXAMPLES", "SEE ALSO"}) {
    size_t next = page.find(".SH \"" + std::string(title) + "\"\n");
    ASSERT_NE(next, std::string::npos) << title;
    EXPECT_LT(at, next) << title;
    at = next;
  }
  std::string exits = section(page, "EXIT STATUS");
  for (const char* tag : {"\\fB0\\fR", "\\fB1\\-254\\fR", "\\fB255\\fR"}) {
    EXPECT_TRUE(hasLine(exits, tag)) << tag;
  }
  std::string files = section(page, "FILES");
  EXPECT_TRUE(hasLine(files, "\\fBHashes\\-<inputfile>\\-<hashtype>.csv\\fR"));
  EXPECT_TRUE(hasLine(files, "\\fBDiffs\\-<hashfile>.csv\\fR"));
  EXPECT_NE(files.find("/usr/share/doc/quarnel/formats.md"), std::string::npos);
  std::string examples = section(page, "EXAMPLES");
  for (const char* tag : {"\\fBquarnel calc disk.img md5\\fR",
                          "\\fBsudo quarnel calc \\-o /cases/sdb /dev/sdb sha256\\fR"}) {
    EXPECT_TRUE(hasLine(examples, tag)) << tag;
  }
  EXPECT_EQ(section(page, "SEE ALSO"), ".SH \"SEE ALSO\"\n.PP\nsha256sum(1), md5sum(1), dd(1)\n");
}

// An example shows only when its command has the options it uses, so the
// page never shows an option the program does not take.
TEST_F(QuarnelHelp, ExamplesFollowTheOptionsTheCommandsHave) {
  auto examples = [&] { return section(flags::manPageText(line.app), "EXAMPLES"); };
  auto dropOption = [&](const std::string& command, const std::string& name) {
    std::vector<flags::option>& options = line.app.commands[line.app.findCommand(command) -
                                                            line.app.commands.data()].options;
    std::erase_if(options, [&](const flags::option& o) { return o.name == name; });
  };
  const std::string device = "\\fBsudo quarnel calc \\-o /cases/sdb /dev/sdb sha256\\fR";
  ASSERT_TRUE(hasLine(examples(), device));
  dropOption("calc", "opref");
  line.app.manSections = manualSections(line.app);
  EXPECT_FALSE(hasLine(examples(), device));
  EXPECT_TRUE(hasLine(examples(), "\\fBquarnel calc disk.img md5\\fR"));
  const std::string jobs = "\\fBquarnel calc \\-j 4 disk.img md5\\fR";
  if (!cmd("calc")->options.empty() && !hasLine(examples(), jobs)) {
    line.app.commands[1].options.push_back({.name = "jobs", .shortName = 'j'});
    ASSERT_EQ(line.app.commands[1].name, "calc");
    line.app.manSections = manualSections(line.app);
  }
  EXPECT_TRUE(hasLine(examples(), jobs));
}

}  // namespace
