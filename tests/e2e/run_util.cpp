/*
 * Both ways to start a process end in runProgram, which uses the scratch directory as the working
 * directory; run only puts argv0 in front of the arguments first.
 */
#include "e2e/run_util.h"

#include <filesystem>

// Absolute, because a relative path would be looked up from the scratch directory.
std::string quarnelBinary() { return std::filesystem::absolute(QUARNEL_BINARY).string(); }

void runDir::link(const std::string& target, const std::string& name) const {
  linkFile(absolute(target), absolute(name));
}

runResult runDir::run(const std::vector<std::string>& args, const std::string& stdinText,
                      const std::string& argv0) const {
  std::vector<std::string> argv = {argv0};
  argv.insert(argv.end(), args.begin(), args.end());
  return runProgram(quarnelBinary(), argv, stdinText);
}

runResult runDir::runProgram(const std::string& program, const std::vector<std::string>& argv,
                             const std::string& stdinText) const {
  return runProcess(path(), program, argv, stdinText);
}
