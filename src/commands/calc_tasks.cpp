#include "commands/calc_tasks.h"

#include "results/csv_writer.h"
#include "results/segment_line.h"

chanPtr<readRange> produceReadRanges(taskGroup& tasks, int64_t segmentSize, int64_t fileSize) {
  auto out = makeChannel<readRange>();
  tasks.start([out, segmentSize, fileSize] {
    for (int64_t produced = 0; produced < fileSize; produced += segmentSize) {
      int64_t left = fileSize - produced;
      out->send(readRange{produced, left < segmentSize ? left : segmentSize});
    }
    out->close();
  });
  return out;
}

void writeFile(taskGroup& tasks, outputFile& output, chanPtr<segment> in) {
  tasks.start([&output, in] {
    csvWriter writer(output);
    while (std::optional<segment> seg = in->receive()) writeSegmentLine(writer, *seg);
  });
}
