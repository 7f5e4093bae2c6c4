#include "commands/calc_tasks.h"

#include "engine/bad_sectors.h"
#include "results/csv_writer.h"
#include "results/segment_line.h"

namespace {

// Counts the bytes that reached the file, so that a failed write can be cut
// back to the end of the last whole line, and hands them to the seal.
class countedOutput : public outputFile {
 public:
  countedOutput(outputFile& out, lineSeal* seal) : out_(out), seal_(seal) {}
  int64_t written() const { return written_; }

  Error Close() override { return out_.Close(); }
  const std::string& Name() const override { return out_.Name(); }
  writeResult Write(std::span<const uint8_t> bytes) override {
    writeResult r = out_.Write(bytes);
    written_ += r.n;
    if (seal_) seal_->add(bytes.first(static_cast<size_t>(r.n)));
    return r;
  }
  Error Sync() override { return out_.Sync(); }
  Error Truncate(int64_t size) override { return out_.Truncate(size); }

 private:
  outputFile& out_;
  lineSeal* seal_;
  int64_t written_ = 0;
};

std::string cutBack(outputFile& output, int64_t wholeLines, std::string err) {
  if (Error cut = output.Truncate(wholeLines)) err += "; " + *cut;
  return err;
}

// The first segment of a resumed run is the last kept one, hashed again:
// the file is continued, cut after its kept lines, only when it gives the
// kept line's digest and the other files fit too.
bool continueAfter(firstError& errs, outputFile& output, const resumeCheck& resumed, const segment& first) {
  bool fits = first.hash == resumed.digest;
  if (!fits) errs.set(resumeMismatch(output.Name(), first.start, first.length));
  if (!resumed.gate->pass(fits)) return false;
  if (errs.check(output.Truncate(resumed.keptBytes))) return false;
  return !(resumed.seal && errs.check(resumed.seal->reseal()));
}

void writeLines(firstError& errs, outputFile& output, channel<segment>& in, const resumeCheck& resumed,
                lineSeal* seal) {
  countedOutput counted(output, seal);
  csvWriter writer(counted);
  int64_t wholeLines = resumed.keptBytes;
  bool broken = false;
  bool checking = resumed.check;
  while (std::optional<segment> seg = in.receive()) {
    if (checking) {
      checking = false;
      broken = !continueAfter(errs, output, resumed, *seg);
      continue;
    }
    if (broken) continue;
    if (Error err = writeSegmentLine(writer, *seg)) {
      broken = true;
      errs.set(cutBack(output, wholeLines, *err));
      continue;
    }
    wholeLines = resumed.keptBytes + counted.written();
    if (Error err = seal ? seal->sealLine() : std::nullopt) {
      broken = true;
      errs.set(*err);
    }
  }
  if (checking) resumed.gate->pass(false);
}

}  // namespace

chanPtr<readRange> produceReadRanges(taskGroup& tasks, const firstError& errs, int64_t segmentSize,
                                     int64_t fileSize, int64_t from) {
  auto out = makeChannel<readRange>(kLineQueue);
  tasks.start([out, &errs, segmentSize, fileSize, from] {
    for (int64_t produced = from; produced < fileSize && !errs.failed(); produced += segmentSize) {
      int64_t left = fileSize - produced;
      out->send(readRange{produced, left < segmentSize ? left : segmentSize});
    }
    out->close();
  });
  return out;
}

// Unbuffered: the producer is never more than a range ahead of the reader,
// so that it sees the end at most two empty ranges after the last byte.
chanPtr<readRange> produceStreamRanges(taskGroup& tasks, const firstError& errs, int64_t segmentSize,
                                       std::function<bool()> ended) {
  auto out = makeChannel<readRange>();
  tasks.start([out, &errs, segmentSize, ended = std::move(ended)] {
    for (int64_t produced = 0; !ended() && !errs.failed(); produced += segmentSize) {
      out->send(readRange{produced, segmentSize});
    }
    out->close();
  });
  return out;
}

void writeFile(taskGroup& tasks, firstError& errs, outputFile& output, chanPtr<segment> in,
               resumeCheck resumed, lineSeal* seal) {
  tasks.start([&errs, &output, in, resumed, seal] { writeLines(errs, output, *in, resumed, seal); });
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
