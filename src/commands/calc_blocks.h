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
#include "commands/resume.h"
#include "engine/segment.h"
#include "results/block_map.h"
#include "results/seal.h"

// The map's file and its writer, when the run writes one, and its seal's
// file and record when the run writes seals.
struct blockMapOutput {
  std::unique_ptr<outputFile> file;
  std::unique_ptr<blockMapWriter> writer;
  std::unique_ptr<outputFile> sealFile;
  std::unique_ptr<lineSeal> seal;
  // A resumed map goes on only once every hash file's first segment fits.
  std::shared_ptr<resumeGate> gate;

  bool on() const { return writer != nullptr; }
};

// Passes the segments on, their block digests written to the map and
// dropped from them. A failed write is recorded in errs; from then on
// nothing more is written. With gate (a resumed run), nothing is written
// before the first segment has passed it, and nothing at all when it does
// not: the map is left as the interrupted run left it. writer and errs must
// outlive the task.
chanPtr<segment> writeBlockDigests(taskGroup& tasks, firstError& errs, blockMapWriter& writer, chanPtr<segment> in,
                                   std::shared_ptr<resumeGate> gate = nullptr);

// The blocks that hold the sectors read as zeros, as runs of blocks.
std::vector<blockRun> unreadableBlocks(const std::vector<sectorRun>& sectors, int64_t blockSize);
