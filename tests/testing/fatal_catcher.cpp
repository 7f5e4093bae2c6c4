/*
 * Turns a fatal report into a thrown fatalReport through a hook that the destructor resets.
 */
#include "testing/fatal_catcher.h"

fatalCatcher::fatalCatcher(const std::string& programPath) {
  setProgramPath(programPath);
  setFatalHookForTesting([](const std::string& line) { throw fatalReport{line}; });
}

fatalCatcher::~fatalCatcher() { setFatalHookForTesting(nullptr); }
