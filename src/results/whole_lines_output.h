// An output that keeps whole lines on a write failure: the writer marks
// the end of each line once it has reached the file, and a failed write
// cuts the file back to the last mark before the failure is returned. A
// full disk or a file-size limit thus never leaves half a line behind.
#pragma once

#include <cstdint>

#include "base/files.h"

class wholeLinesOutput : public outputFile {
 public:
  explicit wholeLinesOutput(outputFile& out) : out_(out) {}

  // Everything written so far ends with a whole line.
  void lineEnded() { whole_ = written_; }

  Error Close() override { return out_.Close(); }
  const std::string& Name() const override { return out_.Name(); }
  writeResult Write(std::span<const uint8_t> bytes) override;
  Error Sync() override { return out_.Sync(); }
  Error Truncate(int64_t size) override { return out_.Truncate(size); }

 private:
  outputFile& out_;
  int64_t written_ = 0;
  int64_t whole_ = 0;
};
