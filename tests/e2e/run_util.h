// Runs the quarnel binary (or another program) in a fresh scratch working
// directory, with a chosen argv[0], arguments and standard input, and
// captures standard output, standard error and the exit code separately.
#pragma once

#include <map>

#include <string>
#include <vector>

#include "e2e/process_util.h"
#include "testing/scratch_dir.h"

// A scratch directory that the runs use as their working directory.
class runDir : public scratchDir {
 public:
  using scratchDir::scratchDir;

  // Another name for the existing file target, both relative to the
  // directory (linkFile in process_util.h).
  void link(const std::string& target, const std::string& name) const;

  // Runs quarnel here as argv0 with args.
  runResult run(const std::vector<std::string>& args, const std::string& stdinText = "",
                const std::string& argv0 = "./quarnel") const;
  // Runs any program here; argv[0] is argv.front().
  runResult runProgram(const std::string& program, const std::vector<std::string>& argv,
                       const std::string& stdinText = "") const;
};

// The absolute path of the quarnel binary under test.
std::string quarnelBinary();

// The names of the files that are not as they were between two listings
// of name and content: gone, new or changed.
std::vector<std::string> changedSince(const std::map<std::string, std::string>& before,
                                      const std::map<std::string, std::string>& now);
