// The report as one JSON object (doc/report.schema.json): the run's facts,
// every range in the order of the hash file with its outcome and digests,
// and the result. Written as the ranges come; each value goes through the
// JSON library, never through escaping of our own.
#pragma once

#include "reports/report_writer.h"

class jsonReport : public streamedReport {
 public:
  explicit jsonReport(outputFile& out) : streamedReport(out) {}
  void begin(const runFacts& facts) override;
  void range(const rangeFact& range) override;
  void end(const runFacts& facts) override;

 private:
  bool first_ = true;
};

// The schema version a report declares; a change of meaning raises it.
inline constexpr int kJsonReportVersion = 1;
