// quarnel's man page and completions, as its users see them. The help
// texts themselves are asserted whole, once, by the end-to-end test of the
// command line (e2e/cli_texts.h).
#include <gtest/gtest.h>

#include "cli/definition.h"
#include "cli/manual.h"
#include "flags/completion.h"
#include "flags/manpage.h"
#include "testing/text_lines.h"

namespace {

class QuarnelHelp : public ::testing::Test {
 protected:
  const flags::command* cmd(const std::string& name) { return line.app.findCommand(name); }
  commandLine line;
};

TEST_F(QuarnelHelp, CompletionOffersCommandsAndHashNames) {
  using words = std::vector<std::string>;
  EXPECT_EQ(flags::completionCandidates(line.app, {""}), (words{"help", "calc", "verify", "acquire", "compare"}));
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
