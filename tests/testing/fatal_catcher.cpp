#include "testing/fatal_catcher.h"

#include <cstdio>

#include "base/process.h"

fatalCatcher::fatalCatcher(const std::string& programPath) {
  setProgramPath(programPath);
  setFatalHookForTesting([](const std::string& line) { throw fatalReport{line}; });
}

fatalCatcher::~fatalCatcher() { setFatalHookForTesting(nullptr); }

void reportFatalOnStderr(const std::string& programPath) {
  setProgramPath(programPath);
  setFatalHookForTesting([](const std::string& line) {
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    platform::exitNow(kFatalExitCode);
  });
}
