// calc --resume: the partial hash files an interrupted run left, checked
// against this run, and the segment where hashing goes on. Every file keeps
// the whole lines they all have; the last kept segment is hashed again as
// the first one of the run, and its digests must equal the kept lines'
// (resumeCheck) before anything is written: a partial file of another image
// or run is refused instead of being continued.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/files.h"
#include "engine/hash_registry.h"

// One algorithm's partial file: what it holds (nullptr when it is missing)
// and where the run writes.
struct partialSource {
  std::unique_ptr<inputFile> holds;
  outputFile* out = nullptr;
};

// The writers of a resumed run go on only together: each reports whether
// its first segment gave the kept line's digest and waits for the others,
// so that no file is changed unless every one fits.
class resumeGate {
 public:
  explicit resumeGate(size_t writers) : waiting_(writers) {}
  // One writer's check (false also for a writer whose segments ended
  // before the first one); true once every writer has passed.
  bool pass(bool passed);

 private:
  std::mutex mu_;
  std::condition_variable done_;
  size_t waiting_;
  bool allPassed_ = true;
};

// What a writer checks of the first segment it gets before it writes: the
// digest the kept line gives, and the length of the kept lines, to which
// the file is then cut (dropping a torn line).
struct resumeCheck {
  bool check = false;  // false: nothing to compare
  std::vector<uint8_t> digest;
  int64_t keptBytes = 0;
  std::shared_ptr<resumeGate> gate;  // shared by the run's writers
};

struct resumePoint {
  int64_t keptSegments = 0;
  int64_t from = 0;  // the byte hashing starts at: the re-hashed segment's start
  std::vector<resumeCheck> checks;  // one per algorithm
  std::string console;  // the line the console shows before the run, without its line end
  std::string log;      // the case log's "resumed" field
};

// Finds the point to resume from; an error refuses the run.
Error findResumePoint(std::vector<partialSource>& files, const std::vector<hashContainer>& containers,
                      int64_t segmentSize, int64_t imageSize, resumePoint* point);

// The refusal of a first segment whose digest differs from the kept line.
std::string resumeMismatch(const std::string& partialName, int64_t start, int64_t length);
