// What the --explain end-to-end tests share: Debian's forensics sample
// images unpacked into the scratch directory, The Sleuth Kit's own tools run
// on them as oracles, and the Explained- file read back.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "e2e/run_util.h"

constexpr int64_t kPartitionStart = 2048;  // every single-partition sample's partition

struct explainedLine {
  int64_t start = 0;
  int64_t end = 0;
  std::string partition, fstype, kind, path, inode;
};

// The lines of an Explained- file, its header checked.
std::vector<explainedLine> parseExplained(const std::string& text);
// Every number in text, in order.
std::vector<int64_t> numbersIn(const std::string& text);
// The first number after the line that matches header, in a tool's output.
int64_t firstNumberAfter(const std::string& text, const std::string& header);
// The first number after label.
int64_t numberAfter(const std::string& text, const std::string& label);
// The line of kind over sector (of inode, when given), or nullptr.
const explainedLine* covering(const std::vector<explainedLine>& lines, int64_t sector, const std::string& kind,
                              const std::string& inode = "");
// The ranges of a diff file.
std::vector<std::pair<int64_t, int64_t>> diffRanges(const std::string& text);
// Every sector of every range has a line, and no line lies outside them.
void expectTiling(const std::vector<explainedLine>& lines, const std::vector<std::pair<int64_t, int64_t>>& ranges);
// "DESCRIPTION at sector S, N sectors" of every partition that mmls lists
// with a type byte, with its start sector.
std::vector<std::pair<int64_t, std::string>> mmlsPartitions(const std::string& mmls);

// A sample image unpacked into dir under its short name (ntfs, ext4...).
class sampleImage {
 public:
  sampleImage(const runDir& dir, const std::string& name) : dir_(dir), name_(name) {
    // Through the shell: the image goes to its file, not through a pipe.
    runResult r = dir.runProgram("/bin/sh", {"sh", "-c", "xz -dc /usr/share/forensics-samples/fs." + name + ".xz >" + name});
    EXPECT_EQ(r.code, 0) << r.err;
  }
  const std::string& name() const { return name_; }

  // A sleuthkit tool on the file system at offset (in sectors).
  std::string tool(const std::string& program, std::vector<std::string> args, int64_t offset = kPartitionStart) const {
    std::vector<std::string> argv = {program};
    if (offset >= 0) argv.insert(argv.end(), {"-o", std::to_string(offset)});
    argv.push_back(name_);
    argv.insert(argv.end(), args.begin(), args.end());
    return dir_.runProgram("/usr/bin/" + program, argv).out;
  }
  int64_t inodeOf(const std::string& path) const { return numbersIn(tool("ifind", {"-n", path})).at(0); }
  std::string bytes(int64_t offset, int64_t length) const {
    std::ifstream in(dir_.absolute(name_), std::ios::binary);
    in.seekg(offset);
    std::string b(length, '\0');
    in.read(b.data(), length);
    return b;
  }
  void flip(int64_t offset) const {
    std::ifstream in(dir_.absolute(name_), std::ios::binary);
    in.seekg(offset);
    char b = static_cast<char>(in.get() ^ 0x5a);
    dir_.patch(name_, offset, std::string(1, b));
  }

 private:
  const runDir& dir_;
  std::string name_;
};

