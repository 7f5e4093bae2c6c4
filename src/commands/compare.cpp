#include "commands/compare.h"

#include <optional>

#include "base/fatal.h"
#include "results/csv_writer.h"
#include "results/diff_line.h"
#include "results/segment_line.h"

namespace {

// The diff file, created at its first line and closed when comparing ends.
class diffFile {
 public:
  explicit diffFile(const std::function<std::unique_ptr<outputFile>()>& create)
      : create_(create) {}
  ~diffFile() {
    if (file_) file_->Close();  // every line is flushed already
  }

  csvWriter& writer() {
    if (!file_) {
      file_ = create_();
      writer_.emplace(*file_);
    }
    return *writer_;
  }

  std::string name() const { return file_ ? file_->Name() : std::string(); }

 private:
  const std::function<std::unique_ptr<outputFile>()>& create_;
  std::unique_ptr<outputFile> file_;
  std::optional<csvWriter> writer_;
};

}  // namespace

compareResult verifySegments(const std::function<std::unique_ptr<outputFile>()>& createOutput,
                             chanPtr<segment> calculatorChan, chanPtr<segment> fileChan,
                             const firstError& errs) {
  compareResult r;
  diffFile diff(createOutput);
  bool stopped = false;
  while (std::optional<segment> expected = fileChan->receive()) {
    if (stopped) continue;  // the hash file reader must not wait for ever
    if (expected->err) {
      r.errors++;
      writeErrorLine(diff.writer(), *expected->err);
      continue;
    }
    std::optional<segment> next = calculatorChan->receive();
    if (!next && errs.failed()) {
      stopped = true;
      continue;
    }
    segment computed = next.value_or(segment{});
    if (computed.start != expected->start) {
      lnfatalf("Internal error: fileSegment start(%lld) is different from calculatedSegment start(%lld)",
               static_cast<long long>(expected->start), static_cast<long long>(computed.start));
    }
    if (computed.hash == expected->hash) continue;
    r.diffs++;
    sectorRange sectors = bytesToSectors(expected->start, expected->length);
    writeDiffLine(diff.writer(), sectors.startLba, sectors.endLba);
  }
  r.diffsFname = diff.name();
  return r;
}
