#include "commands/calc_blocks.h"

#include <algorithm>
#include <optional>
#include <utility>

chanPtr<segment> writeBlockDigests(taskGroup& tasks, firstError& errs, blockMapWriter& writer, chanPtr<segment> in) {
  auto out = makeChannel<segment>(kLineQueue);
  tasks.start([&errs, &writer, in, out] {
    bool broken = false;
    while (std::optional<segment> seg = in->receive()) {
      if (!broken) broken = errs.check(writer.add(seg->blocks));
      seg->blocks.clear();
      out->send(std::move(*seg));
    }
    out->close();
  });
  return out;
}

std::vector<blockRun> unreadableBlocks(const std::vector<sectorRun>& sectors, int64_t blockSize) {
  std::vector<blockRun> runs;
  for (const sectorRun& s : sectors) {
    blockRun run{s.first * kSectorSize / blockSize, s.last * kSectorSize / blockSize};
    if (!runs.empty() && run.first <= runs.back().last + 1) {
      runs.back().last = std::max(runs.back().last, run.last);
    } else {
      runs.push_back(run);
    }
  }
  return runs;
}
