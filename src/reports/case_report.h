// The report as a CASE/UCO knowledge graph in JSON-LD: the image as an
// observable with its size and whole-image digests, every segment as a
// block of content data contained within the image at its data range, with
// its digest, and the run as an investigative action with its tool, its
// times and its verdict (doc/report.md). The @graph array is written node
// by node as the ranges come; the writer keeps only the differing and
// unreadable ranges of a verify run, which --explain's files are related
// to, as the run itself does.
#pragma once

#include <string>
#include <vector>

#include "reports/report_writer.h"

class caseReport : public streamedReport {
 public:
  explicit caseReport(outputFile& out) : streamedReport(out) {}
  void begin(const runFacts& facts) override;
  void range(const rangeFact& range) override;
  void end(const runFacts& facts) override;

  // A segment that --explain may name: where it lies and its number.
  struct keptSegment {
    int64_t offset = 0;
    int64_t length = 0;
    int64_t number = 0;
  };

 private:
  void node(const std::string& text);
  void explainedNodes(const runFacts& facts);
  std::vector<keptSegment> segmentsOf(const runFacts& facts, const explainedFact& e) const;

  std::string base_;  // "kb:quarnel-<run id>-"
  bool verify_ = false;
  int64_t segments_ = 0;
  std::vector<keptSegment> kept_;
  int64_t longest_ = 0;
};

// What tells one run from every other: the first 16 hexadecimal digits of
// the SHA-256 of its command, start time, host, image and command line. The
// same facts give the same id.
std::string caseRunId(const runFacts& facts);
