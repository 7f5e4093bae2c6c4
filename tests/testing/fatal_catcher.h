// Fatal reports in tests. While a fatalCatcher lives, a report on the thread
// that made it is thrown instead of ending the process, so a test can check
// the report line. Only the command line and the program's top level
// report: no task thread does.
#pragma once

#include <string>

#include "base/fatal.h"

struct fatalReport {
  std::string line;
};

inline const std::string kNoReport = "<no report>";

class fatalCatcher {
 public:
  explicit fatalCatcher(const std::string& programPath = "quarnel");
  ~fatalCatcher();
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
