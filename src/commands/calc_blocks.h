// calc's block map (--blocks): the task that writes each segment's block
// digests to the map as the segments pass, and the map's tail at the end.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/channel.h"
#include "base/files.h"
#include "base/first_error.h"
#include "base/tasks.h"
#include "engine/segment.h"
#include "results/block_map.h"

// The map's file and its writer, when the run writes one.
struct blockMapOutput {
  std::unique_ptr<outputFile> file;
  std::unique_ptr<blockMapWriter> writer;

  bool on() const { return writer != nullptr; }
};

// Passes the segments on, their block digests written to the map and
// dropped from them. A failed write is recorded in errs; from then on
// nothing more is written. writer and errs must outlive the task.
chanPtr<segment> writeBlockDigests(taskGroup& tasks, firstError& errs, blockMapWriter& writer, chanPtr<segment> in);

// The blocks that hold the sectors read as zeros, as runs of blocks.
std::vector<blockRun> unreadableBlocks(const std::vector<sectorRun>& sectors, int64_t blockSize);
