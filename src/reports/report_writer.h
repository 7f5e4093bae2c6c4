// A report is written as the run goes: its opening from the facts known at
// the start, one range at a time in the order of the hash file, and its
// close from the facts known at the end. A writer holds at most a bounded
// summary of the ranges, so a report of millions of segments needs no more
// memory than one of ten.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/files.h"
#include "reports/report_facts.h"

class reportWriter {
 public:
  virtual ~reportWriter() = default;
  virtual void begin(const runFacts& facts) = 0;
  virtual void range(const rangeFact& range) = 0;
  // Completes the document; afterwards error() tells whether all of it
  // reached the file.
  virtual void end(const runFacts& facts) = 0;
  virtual Error error() const = 0;
};

// Buffered text output to a file; the first write failure is kept and
// every later write is dropped, so a writer checks once, at the end.
class textSink {
 public:
  explicit textSink(outputFile& out) : out_(out) {}
  textSink& operator<<(std::string_view text);
  void flush();
  Error error() const { return err_; }

  static constexpr size_t kBufferSize = 64 * 1024;

 private:
  outputFile& out_;
  std::string buffer_;
  Error err_;
};

// A writer that streams its document into one file as the run goes.
class streamedReport : public reportWriter {
 public:
  explicit streamedReport(outputFile& out) : out_(out) {}
  Error error() const override { return out_.error(); }

 protected:
  textSink out_;
};
