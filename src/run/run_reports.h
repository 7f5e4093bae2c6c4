// The reports that --report asks for, written as the run goes: opened from
// the facts known at the start, fed every range in the order of the hash
// file, completed from the facts known at the end. Each is written under
// NAME.partial and published with the run's other outputs, all or nothing.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/files.h"
#include "run/command_args.h"
#include "reports/report_facts.h"
#include "reports/report_format.h"
#include "reports/report_writer.h"

class runReports {
 public:
  // Creates the partial file of every report; the first failure.
  Error create(const std::vector<reportOutput>& outputs);
  bool empty() const { return reports_.empty(); }

  void begin(const runFacts& facts);
  void range(const rangeFact& range);
  // Completes every report, syncs and closes its file; the first failure.
  Error end(const runFacts& facts);
  // For the error line of a failed run, once end() has run: the reports
  // under the names they have until publish(), those completed as the
  // reports of the failure and those that could not be completed (a write
  // failed: the file is cut short, or empty) as such. Empty without reports.
  std::string failureNote() const;

 private:
  struct report {
    std::string name;
    std::unique_ptr<outputFile> file;
    std::unique_ptr<reportWriter> writer;
    bool completed = false;
  };
  std::vector<report> reports_;
};
