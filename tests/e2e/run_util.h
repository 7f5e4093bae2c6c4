// Runs the quarnel binary (or another program) in a fresh scratch working
// directory, with a chosen argv[0], arguments and standard input, and
// captures standard output, standard error and the exit code separately.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "e2e/process_util.h"

// A temporary directory that the runs use as their working directory; it is
// removed with everything in it when the object goes.
class scratchDir {
 public:
  scratchDir();
  ~scratchDir();
  scratchDir(const scratchDir&) = delete;
  scratchDir& operator=(const scratchDir&) = delete;

  const std::string& path() const { return path_; }
  // Absolute path of a name relative to the directory.
  std::string absolute(const std::string& name) const;

  // Files relative to the directory; parent directories are created.
  void write(const std::string& name, const std::string& content) const;
  std::string read(const std::string& name) const;
  bool exists(const std::string& name) const;
  bool isDir(const std::string& name) const;
  void makeDir(const std::string& name) const;
  void symlink(const std::string& target, const std::string& name) const;
  // Another name for the existing file target, both relative to the
  // directory (linkFile in process_util.h).
  void link(const std::string& target, const std::string& name) const;
  // Sets the size of a file, creating it; new bytes are zeros, sparse where
  // the file system allows.
  void resize(const std::string& name, int64_t size) const;
  // Overwrites bytes of an existing file at offset.
  void patch(const std::string& name, int64_t offset, const std::string& bytes) const;
  // Every file and directory below the directory, relative, sorted.
  std::vector<std::string> entries() const;

  // Runs quarnel here as argv0 with args.
  runResult run(const std::vector<std::string>& args, const std::string& stdinText = "",
                const std::string& argv0 = "./quarnel") const;
  // Runs any program here; argv[0] is argv.front().
  runResult runProgram(const std::string& program, const std::vector<std::string>& argv,
                       const std::string& stdinText = "") const;

 private:
  std::string path_;
};

// The absolute path of the quarnel binary under test.
std::string quarnelBinary();
