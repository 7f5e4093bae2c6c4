// verify --explain on a GPT disk made here whose names are hostile: ext4
// file names with a lone CR, CR LF, TAB, ESC, bytes that are no UTF-8 and
// a formula's first character, and GPT partition names that are a formula
// and a terminal escape. Each file's line names the file itself, in the
// escapes of doc/formats.md, and no control byte or formula reaches the
// Explained- file, the console or the case log. mkfs.ext4 -d and sgdisk
// make the disk; ifind and istat find each file's inode and block.
#include <gtest/gtest.h>

#include <filesystem>

#include "e2e/explain_samples_tsk.h"

namespace {

constexpr int64_t kSecondPartition = 12288;

// The program from the system's folders, or empty where it is missing.
std::string systemTool(const std::string& name) {
  for (const char* folder : {"/usr/sbin/", "/sbin/", "/usr/bin/", "/bin/"}) {
    if (std::filesystem::exists(folder + name)) return folder + name;
  }
  return "";
}

struct hostileName {
  std::string name;     // the file's name on the ext4 file system
  std::string written;  // its path as the Explained- file writes it
};

const std::vector<hostileName> kNames = {
    {"a\rb", "/a\\rb"},
    {"ab", "/ab"},  // the innocent file that a dropped CR named instead
    {"c\r\nd", "/c\\r\\nd"},
    {"t\tab", "/t\\tab"},
    {"e\x1b[31mred", "/e\\x1B[31mred"},
    {"=SUM(1)", "/=SUM(1)"},
    {"+x", "/+x"},
    {"-x", "/-x"},
    {"@x", "/@x"},
    {"bad\xff\xfe", "/bad\\xFF\\xFE"},
    {"back\\slash", "/back\\\\slash"},
    {"nel\xc2\x85", "/nel\\u0085"},
};

// Bytes below 0x20 other than the CR LF that end each line.
bool holdsControls(const std::string& text) {
  for (size_t i = 0; i < text.size(); i++) {
    auto c = static_cast<unsigned char>(text[i]);
    bool lineEnd = (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') || (c == '\n' && i > 0 && text[i - 1] == '\r');
    if ((c < 0x20 && !lineEnd) || c == 0x7F) return true;
  }
  return false;
}

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

class ExplainNames : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"mkfs.ext4", "sgdisk", "ifind", "istat"}) {
      if (systemTool(tool).empty()) GTEST_SKIP() << tool << " is not installed";
    }
  }

  // A 4 MiB ext4 file system of 1 KiB blocks in GPT partition 1 of an
  // 8 MiB disk; partition 2 holds no file system.
  void makeDisk() {
    dir_.makeDir("root");
    for (size_t i = 0; i < kNames.size(); i++) dir_.write("root/" + kNames[i].name, "file " + std::to_string(i) + "\n");
    runResult r = dir_.runProgram(systemTool("mkfs.ext4"),
                                  {"mkfs.ext4", "-q", "-F", "-b", "1024", "-d", "root", "fs.img", "4096"});
    ASSERT_EQ(r.code, 0) << r.err;
    dir_.resize("disk", 8 * 1024 * 1024);
    r = dir_.runProgram(systemTool("sgdisk"), {"sgdisk", "-n", "1:2048:+4M", "-c", "1:=HYPERLINK(\"x\")", "-n",
                                               "2:12288:+1M", "-c", "2:p\x1b[2Jq", "disk"});
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    dir_.patch("disk", kPartitionStart * 512, dir_.read("fs.img"));
  }

  std::string tool(const std::string& name, const std::vector<std::string>& args) const {
    std::vector<std::string> argv = {name, "-o", std::to_string(kPartitionStart), "disk"};
    argv.insert(argv.end(), args.begin(), args.end());
    return dir_.runProgram(systemTool(name), argv).out;
  }

  runDir dir_;
};

TEST_F(ExplainNames, EachLineNamesItsOwnFileWithControlsEscapedAndFormulasInert) {
  makeDisk();
  ASSERT_EQ(dir_.run({"calc", "-s", "2M", "disk", "md5"}).code, 0);
  std::vector<std::string> expected;
  for (const hostileName& n : kNames) {
    std::vector<int64_t> inode = numbersIn(tool("ifind", {"-n", n.name}));
    ASSERT_EQ(inode.size(), 1u) << n.written;
    int64_t block = firstNumberAfter(tool("istat", {std::to_string(inode[0])}), "Direct Blocks:");
    int64_t sector = kPartitionStart + block * 2;
    dir_.patch("disk", sector * 512, "F");  // "file N" becomes "File N"
    expected.push_back(std::to_string(sector) + "," + std::to_string(sector) +
                       ",\"'=HYPERLINK(\"\"x\"\") at sector 2048, 8192 sectors\",ext4,content," + n.written + "," +
                       std::to_string(inode[0]) + "\r\n");
  }
  dir_.patch("disk", (kSecondPartition + 10) * 512, "changed");
  expected.push_back("12288,14335,\"p\\x1B[2Jq at sector 12288, 2048 sectors\",,unreadable,,\r\n");

  runResult r = dir_.run({"verify", "-e", "-l", "case.log", "disk", "Hashes-disk-md5.csv"});
  EXPECT_EQ(r.code, 2) << r.out << r.err;
  std::string explained = dir_.read("Explained-Diffs-Hashes-disk-md5.csv");
  for (const std::string& line : expected) EXPECT_EQ(count(explained, "\r\n" + line), 1u) << line << explained;
  // The innocent file is named once, by its own line.
  EXPECT_EQ(count(explained, ",content,/ab,"), 1u) << explained;
  EXPECT_FALSE(holdsControls(explained)) << explained;
  EXPECT_EQ(explained.find("\"=HYPERLINK"), std::string::npos) << explained;
  EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << r.out;
  EXPECT_EQ(r.err, "");
  std::string log = dir_.read("case.log");
  EXPECT_EQ(log.find('\x1b'), std::string::npos) << log;
  EXPECT_NE(log.find(", ext4, content, /a\\rb, inode "), std::string::npos) << log;
}

}  // namespace
