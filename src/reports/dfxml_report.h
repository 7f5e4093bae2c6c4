// Digital Forensics XML (schema version 2.0.0-beta.0): the creator and the
// image, one byte_run per range with its digests, the image's whole
// digests as a fileobject, and the run's end in an element of quarnel's
// own namespace (doc/report.md). Written as the ranges come.
#pragma once

#include "reports/report_writer.h"

class dfxmlReport : public streamedReport {
 public:
  explicit dfxmlReport(outputFile& out) : streamedReport(out) {}
  void begin(const runFacts& facts) override;
  void range(const rangeFact& range) override;
  void end(const runFacts& facts) override;
};

// The namespace of quarnel's own elements and attributes.
inline constexpr const char* kReportNamespace = "urn:quarnel:report:2";
