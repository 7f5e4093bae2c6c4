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

// The names of the files that are not as they were: gone, new or changed.
std::vector<std::string> changedSince(const std::map<std::string, std::string>& before,
                                      const std::map<std::string, std::string>& now) {
  std::vector<std::string> names;
  for (const auto& [name, content] : before) {
    if (!now.contains(name) || now.at(name) != content) names.push_back(name);
  }
  for (const auto& [name, content] : now) {
    if (!before.contains(name)) names.push_back(name);
  }
  return names;
}
