#include "commands/calc_blocks.h"

#include <algorithm>
#include <optional>
#include <utility>

// The segment goes on first: the hash file's writer checks it at the gate.
chanPtr<segment> writeBlockDigests(taskGroup& tasks, firstError& errs, blockMapWriter& writer, chanPtr<segment> in,
                                   std::shared_ptr<resumeGate> gate) {
  auto out = makeChannel<segment>(kLineQueue);
  tasks.start([&errs, &writer, in, out, gate] {
    bool broken = false;
    bool waiting = gate != nullptr;
    while (std::optional<segment> seg = in->receive()) {
      std::vector<uint64_t> blocks = std::move(seg->blocks);
      seg->blocks.clear();
      out->send(std::move(*seg));
      if (std::exchange(waiting, false)) broken = !gate->pass(true);
      if (!broken) broken = errs.check(writer.add(blocks));
    }
    if (waiting) gate->pass(false);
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
