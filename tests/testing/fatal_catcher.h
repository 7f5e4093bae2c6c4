// While alive, fatal reports on the calling thread are thrown instead of
// ending the process, so a test can check the report line.
#pragma once

#include <string>

#include "base/fatal.h"

struct fatalReport {
  std::string line;
};

inline const std::string kNoReport = "<no report>";

class fatalCatcher {
 public:
  explicit fatalCatcher(const std::string& programPath = "quarnel") {
    setProgramPath(programPath);
    setFatalHookForTesting([](const std::string& line) { throw fatalReport{line}; });
  }
  ~fatalCatcher() { setFatalHookForTesting(nullptr); }
  fatalCatcher(const fatalCatcher&) = delete;
  fatalCatcher& operator=(const fatalCatcher&) = delete;

  // The report line that fn ends with, or kNoReport.
  template <typename F>
  std::string reportOf(F fn) const {
    try {
      fn();
    } catch (const fatalReport& r) {
      return r.line;
    }
    return kNoReport;
  }
};
