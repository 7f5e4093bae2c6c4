#include "commands/calc_tasks.h"

#include "engine/bad_sectors.h"
#include "results/csv_writer.h"
#include "results/segment_line.h"

namespace {

// Counts the bytes that reached the file, so that a failed write can be cut
// back to the end of the last whole line.
class countedOutput : public outputFile {
 public:
  explicit countedOutput(outputFile& out) : out_(out) {}
  int64_t written() const { return written_; }

  Error Close() override { return out_.Close(); }
  const std::string& Name() const override { return out_.Name(); }
  writeResult Write(std::span<const uint8_t> bytes) override {
    writeResult r = out_.Write(bytes);
    written_ += r.n;
    return r;
  }
  Error Sync() override { return out_.Sync(); }
  Error Truncate(int64_t size) override { return out_.Truncate(size); }

 private:
  outputFile& out_;
  int64_t written_ = 0;
};

std::string cutBack(outputFile& output, int64_t wholeLines, std::string err) {
  if (Error cut = output.Truncate(wholeLines)) err += "; " + *cut;
  return err;
}

void writeLines(firstError& errs, outputFile& output, channel<segment>& in) {
  countedOutput counted(output);
  csvWriter writer(counted);
  int64_t wholeLines = 0;
  bool broken = false;
  while (std::optional<segment> seg = in.receive()) {
    if (broken) continue;
    if (Error err = writeSegmentLine(writer, *seg)) {
      broken = true;
      errs.set(cutBack(output, wholeLines, *err));
      continue;
    }
    wholeLines = counted.written();
  }
}

}  // namespace

chanPtr<readRange> produceReadRanges(taskGroup& tasks, const firstError& errs, int64_t segmentSize,
                                     int64_t fileSize) {
  auto out = makeChannel<readRange>(kLineQueue);
  tasks.start([out, &errs, segmentSize, fileSize] {
    for (int64_t produced = 0; produced < fileSize && !errs.failed(); produced += segmentSize) {
      int64_t left = fileSize - produced;
      out->send(readRange{produced, left < segmentSize ? left : segmentSize});
    }
    out->close();
  });
  return out;
}

void writeFile(taskGroup& tasks, firstError& errs, outputFile& output, chanPtr<segment> in) {
  tasks.start([&errs, &output, in] { writeLines(errs, output, *in); });
}

chanPtr<segment> gatherUnreadable(taskGroup& tasks, chanPtr<segment> in, std::vector<sectorRun>& runs) {
  auto out = makeChannel<segment>(kLineQueue);
  tasks.start([in, out, &runs] {
    while (std::optional<segment> seg = in->receive()) {
      for (const sectorRun& run : seg->unreadable) appendRun(runs, run);
      out->send(std::move(*seg));
    }
    out->close();
  });
  return out;
}
